#include "QVNXAdmin/devices/device_windows_qt.h"

#include <QApplication>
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

}  // namespace

QtDeviceCommandWindows::~QtDeviceCommandWindows() {
  CloseProgress();
  SetWaitCursor(false);
}

std::string QtDeviceCommandWindows::ChooseFile(const FileDialogSpec& spec) {
  QFileDialog dialog(parent_, Q(spec.Title), QString(), Q(QtFileFilter(spec.Filter)));
  dialog.setAcceptMode(spec.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(spec.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !spec.Save);
  const std::string suffix = spec.DefaultName.substr(spec.DefaultName.rfind('.') + 1);
  dialog.setDefaultSuffix(Q(suffix));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return qvnx::base::Utf8ToAnsi(dialog.selectedFiles().front().toStdString());
}

void QtDeviceCommandWindows::OpenProgress(const ProgressSpec& spec) {
  progress_ = std::make_unique<QDialog>(parent_);
  progress_->setWindowTitle(Q(spec.Caption));
  progress_->setModal(false);
  auto* layout = new QVBoxLayout(progress_.get());
  layout->addWidget(new QLabel(Q(spec.Heading)));
  layout->addWidget(new QLabel(Q(kNowProcessing)));
  edit_ = new QLineEdit;
  edit_->setObjectName(QString::number(kProgressEditId));
  edit_->setReadOnly(true);
  edit_->setMinimumWidth(420);
  layout->addWidget(edit_);
  progress_->show();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtDeviceCommandWindows::UpdateProgress(const std::string& text) {
  if (edit_ == nullptr) return;
  edit_->setText(Q(text));
  progress_->repaint();
  // Only paint events: the command holds the console's thread, and the administrator's input waits.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtDeviceCommandWindows::CloseProgress() {
  edit_ = nullptr;
  if (progress_) progress_->hide();
  progress_.reset();
}

void QtDeviceCommandWindows::SetWaitCursor(bool on) {
  if (on == waiting_) return;
  waiting_ = on;
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void ExportDevicesCommand(QWidget* parent, qvnx::console::Prompter* prompter, const ConnectorDeviceContext& connector) {
  QtDeviceCommandWindows windows(parent);
  ExportDevices(connector, windows, prompter != nullptr ? *prompter : ConsolePrompter());
}

void ImportDevicesCommand(QWidget* parent, qvnx::console::Prompter* prompter, const ConnectorDeviceContext& connector) {
  QtDeviceCommandWindows windows(parent);
  ImportDevices(connector, windows, prompter != nullptr ? *prompter : ConsolePrompter());
}

}  // namespace qvnxadmin::devices
