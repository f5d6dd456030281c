/*
 * Answers the model's requests with modal dialogs: Cancel comes back as nullopt or false, and OK
 * hands over the dialog's result.
 */
#include "common/access_ui/widgets/qt_access_dialog_host.h"

#include "common/access_ui/widgets/protocol_dialogs.h"
#include "common/access_ui/widgets/provider_dialog.h"
#include "platform/console/mmc.h"
#include "platform/console/runtime/console_runtime.h"

namespace access_ui {

std::optional<Protocol> QtAccessDialogHost::SelectProtocol(int provider_kind) {
  SelectProtocolDialog dialog(provider_kind, parent_);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Chosen();
}

// The dialog edits its own copy, so the caller's form is overwritten after OK and keeps its values
// on Cancel.
bool QtAccessDialogHost::EditAccess(ProtocolForm& form) {
  ProtocolDialog dialog(form, parent_);
  if (dialog.exec() != QDialog::Accepted) return false;
  form = dialog.Form();
  return true;
}

bool QtAccessDialogHost::Confirm(const std::string& caption, const std::string& text) {
  return QvnxMessageBox(caption.c_str(), text.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool RunProviderDialog(ServiceProviderEntry& entry, QWidget* parent) {
  // The dialog needs the host when it is constructed, so the host starts without a parent and gets
  // the dialog as one afterwards. Declared first, it also outlives the dialog that refers to it.
  QtAccessDialogHost host(nullptr);
  ProviderDialog dialog(entry, host, parent);
  host.SetParent(&dialog);  // the protocol dialogs open over the provider dialog
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace access_ui
