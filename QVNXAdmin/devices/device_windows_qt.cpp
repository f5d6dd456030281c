/*
 * Implements the commands' windows with Qt. RunBusy puts the work on a worker thread and keeps an
 * event loop running on the GUI thread, whose timer shows the latest progress text and runs the
 * box the worker is waiting for. The mutex guards what the two threads share, the pending text and
 * the pending box; widgets are touched on the GUI thread only. Work that runs on the GUI thread
 * itself, such as the import, has its progress painted from within UpdateProgress.
 */
#include "QVNXAdmin/devices/device_windows_qt.h"

#include <thread>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "QVNXAdmin/devices/device_export_command.h"
#include "QVNXAdmin/devices/device_import_command.h"
#include "platform/base/cp1252.h"

namespace qvnxadmin::devices {

namespace {

QString Q(const std::string& ansi) { return QString::fromStdString(qvnx::base::AnsiToUtf8(ansi)); }

// The progress window has no buttons and stays until the command closes it: Escape and the window's
// close button would hide it while the work goes on, and the windows below would take input again.
class ProgressDialog : public QDialog {
 public:
  explicit ProgressDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}

 protected:
  // Escape arrives through reject and a close request through closeEvent, so both are blocked.
  // hide() passes through neither, which is how CloseProgress still removes the window.
  void reject() override {}
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

QtDeviceCommandWindows::~QtDeviceCommandWindows() {
  // Both calls do nothing if the command has already cleaned up.
  CloseProgress();
  SetWaitCursor(false);
}

std::string QtDeviceCommandWindows::ChooseFile(const FileDialogSpec& spec) {
  QFileDialog dialog(parent_, Q(spec.Title), QString(), Q(QtFileFilter(spec.Filter)));
  dialog.setAcceptMode(spec.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(spec.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // Qt asks before overwriting unless this option is set, so it is set for open dialogs only.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !spec.Save);
  // Only the extension of the default name is used: in "*.csv" the dot is at 1, so the text from 2
  // on, "csv", is added to a name typed without one.
  const std::string suffix = spec.DefaultName.substr(spec.DefaultName.rfind('.') + 1);
  dialog.setDefaultSuffix(Q(suffix));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return qvnx::base::Utf8ToAnsi(dialog.selectedFiles().front().toStdString());
}

void QtDeviceCommandWindows::OpenProgress(const ProgressSpec& spec) {
  progress_ = std::make_unique<ProgressDialog>(parent_);
  progress_->setWindowTitle(Q(spec.Caption));
  progress_->setModal(false);
  auto* layout = new QVBoxLayout(progress_.get());
  layout->addWidget(new QLabel(Q(spec.Heading)));
  layout->addWidget(new QLabel(Q(kNowProcessing)));
  // Owned by the dialog once it is in the layout; edit_ only points to it and must be cleared
  // before the dialog goes.
  edit_ = new QLineEdit;
  edit_->setObjectName(QString::number(kProgressEditId));
  edit_->setReadOnly(true);
  edit_->setMinimumWidth(420);
  layout->addWidget(edit_);
  progress_->show();
  // Lets the window appear before the work starts, while clicks and keys stay queued.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);

bool OnGuiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

}  // namespace

void QtDeviceCommandWindows::UpdateProgress(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(pending_mu_);
    pending_ = text;
  }
  // A command that holds the console's thread (the import) paints here, at most every 100 ms; the
  // administrator's input waits until it is done.
  if (!OnGuiThread() || edit_ == nullptr) return;
  // After a text shown at 0 ms, one at 40 ms is only stored, and one at 100 ms replaces it and is
  // shown.
  if (std::chrono::steady_clock::now() - shown_at_ < kProgressInterval) return;
  ShowPendingProgress();
  progress_->repaint();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtDeviceCommandWindows::ShowPendingProgress() {
  std::optional<std::string> text;
  {
    std::lock_guard<std::mutex> lock(pending_mu_);
    // Taking the text empties the slot, so a tick without news leaves the edit alone. The lock
    // ends before the widget is updated and does not hold up the worker.
    text.swap(pending_);
  }
  if (!text || edit_ == nullptr) return;
  edit_->setText(Q(*text));
  shown_at_ = std::chrono::steady_clock::now();
}

HRESULT QtDeviceCommandWindows::RunBusy(const std::function<HRESULT()>& work) {
  if (progress_) {  // a visible window takes a new modality when it is shown again
    progress_->hide();
    // The loop below delivers the administrator's input, so the other windows must be blocked
    // while the work runs.
    progress_->setWindowModality(Qt::ApplicationModal);
    progress_->show();
  }
  QEventLoop loop;
  QTimer tick;
  tick.setInterval(kProgressInterval);
  QObject::connect(&tick, &QTimer::timeout, &loop, [this] {
    ShowPendingProgress();
    RunPendingShow();
  });
  tick.start();
  HRESULT result = E_FAIL;
  std::thread worker([&] {
    result = work();
    // Queued to the loop's own thread. If the work ends before exec starts, the request waits in
    // the queue and still ends the loop; a direct quit at that moment would be lost.
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  loop.exec();
  // After the join the worker's write to `result` is complete and may be read.
  worker.join();
  tick.stop();
  ShowPendingProgress();  // the last device read
  if (progress_) progress_->setWindowModality(Qt::NonModal);
  return result;
}

void QtDeviceCommandWindows::OnWindowThread(const std::function<void()>& show) {
  // On the GUI thread it must run at once: waiting would block the very thread that is to run it.
  if (OnGuiThread()) return show();
  // RunBusy's loop runs it at its next tick; the work waits until it has.
  std::unique_lock<std::mutex> lock(pending_mu_);
  // Stores an address, not a copy; `show` stays alive because this call waits. There is one slot,
  // so one thread at a time may ask, and only while RunBusy's loop is running.
  pending_show_ = &show;
  shown_.wait(lock, [this] { return pending_show_ == nullptr; });
}

void QtDeviceCommandWindows::RunPendingShow() {
  const std::function<void()>* show = nullptr;
  {
    std::lock_guard<std::mutex> lock(pending_mu_);
    show = pending_show_;
  }
  if (show == nullptr) return;
  (*show)();
  {
    std::lock_guard<std::mutex> lock(pending_mu_);
    // Cleared only after the box has closed: this is what the waiting worker tests, and `show` may
    // be gone as soon as it goes on.
    pending_show_ = nullptr;
  }
  shown_.notify_all();
}

void QtDeviceCommandWindows::CloseProgress() {
  edit_ = nullptr;
  if (progress_) progress_->hide();
  progress_.reset();
}

void QtDeviceCommandWindows::SetWaitCursor(bool on) {
  // Qt keeps override cursors on a stack, so each set needs exactly one restore; a repeated call
  // with the same value must change nothing.
  if (on == waiting_) return;
  waiting_ = on;
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void ExportDevicesCommand(QWidget* parent, qvnx::console::Prompter* prompter, const ConnectorDeviceContext& connector) {
  // Lives until the command returns; its destructor then removes whatever window or cursor is
  // left.
  QtDeviceCommandWindows windows(parent);
  ExportDevices(connector, windows, prompter != nullptr ? *prompter : ConsolePrompter());
}

void ImportDevicesCommand(QWidget* parent, qvnx::console::Prompter* prompter, const ConnectorDeviceContext& connector) {
  QtDeviceCommandWindows windows(parent);
  ImportDevices(connector, windows, prompter != nullptr ? *prompter : ConsolePrompter());
}

}  // namespace qvnxadmin::devices
