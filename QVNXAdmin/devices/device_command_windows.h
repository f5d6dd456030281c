#pragma once
// What the connector node's "Export Devices..." and "Import Devices..." commands give and show: the
// connector's values they need, the windows they open (a file dialog, a modeless progress window, the
// wait cursor) and the boxes they show. The commands' logic (device_export_command.h,
// device_import_command.h) is Qt-free and talks to these; the Qt binding is device_windows_qt.h.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/hresult.h"

namespace qvnx::console {
class Prompter;
}

namespace qvnxadmin::devices {

// The values of the connector node that the commands use.
struct ConnectorDeviceContext {
  std::string AddressType;  // the connector's address type, for example "PAGE"
  std::string ServerName;   // the server whose "QuorvaneEX" share holds Services.dat
};

// A file dialog as the commands ask for it. The filter is written as the commands name it
// ("Comma Delimited (*.csv)|*.csv||": description and patterns, "|"-separated).
struct FileDialogSpec {
  std::string Title;
  std::string DefaultName;  // initial file name and default extension ("*.csv")
  std::string Filter;
  bool Save = false;  // a save dialog, which asks before overwriting a file
};

// The progress window: caption, the line above "Now Processing", and edit 1002 below it.
struct ProgressSpec {
  std::string Caption;
  std::string Heading;
};
inline constexpr const char* kNowProcessing = "Now Processing";
inline constexpr int kProgressEditId = 1002;

class DeviceCommandWindows {
 public:
  virtual ~DeviceCommandWindows() = default;
  // The chosen file's path; "" when the dialog was cancelled.
  virtual std::string ChooseFile(const FileDialogSpec& spec) = 0;
  // Shows the progress window (visible at once).
  virtual void OpenProgress(const ProgressSpec& spec) = 0;
  // Sets edit 1002 (shown at most every 100 ms); may be called from RunBusy's work.
  virtual void UpdateProgress(const std::string& text) = 0;
  virtual void CloseProgress() = 0;
  virtual void SetWaitCursor(bool on) = 0;
  // Runs `work` off the windows' thread, which meanwhile keeps painting and shows the progress, and
  // returns its result. The default runs it on the calling thread.
  [[nodiscard]] virtual HRESULT RunBusy(const std::function<HRESULT()>& work) { return work(); }
  // Runs `show` (a box) on the windows' thread and waits for it; for RunBusy's work. The default runs
  // it on the calling thread.
  virtual void OnWindowThread(const std::function<void()>& show) { show(); }
};

// The caption of the commands' plain boxes (a directory failure's box is captioned kAdminCaption).
inline constexpr const char* kAdministrationCaption = "Quorvane/ex Administration";

// Shows a directory failure in the snap-in's report form (ComposeDirectoryError) through `prompter`:
// caption kAdminCaption, exclamation icon, OK. Call it right after the failing directory call.
void ShowDeviceDirectoryError(qvnx::console::Prompter& prompter, uint32_t code, const std::string& text,
                              const char* advice);

}  // namespace qvnxadmin::devices

namespace qvnxadmin::devices {

// The prompter of the console (every box goes through QvnxMessageBox to the prompter the console or a
// test installed).
qvnx::console::Prompter& ConsolePrompter();

// A filter written as the commands name it, in the form of a Qt file dialog: each "description|patterns"
// pair becomes the description, with " (patterns)" added when it does not end with ")"; pairs are
// joined by ";;". "Comma Delimited (*.csv)|*.csv||" gives "Comma Delimited (*.csv)".
std::string QtFileFilter(const std::string& filter);

}  // namespace qvnxadmin::devices
