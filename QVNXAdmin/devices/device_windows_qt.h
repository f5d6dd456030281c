#pragma once
// The Qt windows of the device commands (DeviceCommandWindows): a QFileDialog, a modeless progress
// dialog whose read-only line edit has the object name "1002", and the application's wait cursor.
// The entry functions that the connector node's menu commands call are here too.
//
// RunBusy runs the work on a thread of its own while the console's thread turns an event loop: the
// windows paint, the progress window (application-modal meanwhile, so no other command starts) shows
// the latest UpdateProgress text every 100 ms, and boxes the work raises (OnWindowThread) are shown at
// the same ticks while the work waits for them.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "QVNXAdmin/devices/device_command_windows.h"

class QWidget;
class QDialog;
class QLineEdit;

namespace qvnxadmin::devices {

class QtDeviceCommandWindows : public DeviceCommandWindows {
 public:
  explicit QtDeviceCommandWindows(QWidget* parent) : parent_(parent) {}
  ~QtDeviceCommandWindows() override;

  std::string ChooseFile(const FileDialogSpec& spec) override;
  void OpenProgress(const ProgressSpec& spec) override;
  void UpdateProgress(const std::string& text) override;
  void CloseProgress() override;
  void SetWaitCursor(bool on) override;
  HRESULT RunBusy(const std::function<HRESULT()>& work) override;
  void OnWindowThread(const std::function<void()>& show) override;

  // The progress window while it is open (null otherwise); tests look at it.
  QDialog* progress() const { return progress_.get(); }

 private:
  // Shows the text UpdateProgress left, if any (window thread).
  void ShowPendingProgress();
  // Runs the box OnWindowThread left, if any, and lets its caller go on (window thread).
  void RunPendingShow();

  QWidget* parent_;
  std::unique_ptr<QDialog> progress_;
  QLineEdit* edit_ = nullptr;
  bool waiting_ = false;
  std::mutex pending_mu_;
  std::optional<std::string> pending_;               // guarded by pending_mu_
  const std::function<void()>* pending_show_ = nullptr;  // guarded by pending_mu_
  std::condition_variable shown_;
  std::chrono::steady_clock::time_point shown_at_{};
};

// "Export Devices..." and "Import Devices..." of a connector node. `prompter` null: the console's.
void ExportDevicesCommand(QWidget* parent, qvnx::console::Prompter* prompter, const ConnectorDeviceContext& connector);
void ImportDevicesCommand(QWidget* parent, qvnx::console::Prompter* prompter, const ConnectorDeviceContext& connector);

}  // namespace qvnxadmin::devices
