#include "QVNXAdmin/pages/connector_page.h"

#include "QVNXAdmin/snapin_ids.h"
#include "platform/console/runtime/console_runtime.h"

namespace qvnxadmin {

ConnectorPage::ConnectorPage(const PageInfo& info, const PageContext& context) : info_(info), context_(context) {}

void ConnectorPage::MarkChanged() {
  changed_ = true;
  SetModified(true);
}

void ConnectorPage::MarkPending() {
  pending_ = true;
  SetModified(true);
}

bool ConnectorPage::OnApply() {
  // The changed flag outlives the sheet's Apply button: a page changed before an earlier Apply still
  // counts as changed.
  changed_ = Changed();
  pending_ = false;
  Store();
  CancelToClose();
  if (changed_ && context_.restart_warning_shown != nullptr && !*context_.restart_warning_shown) {
    *context_.restart_warning_shown = true;
    QvnxMessageBox(kAdminCaption, kRestartWarning, MB_ICONEXCLAMATION | MB_OK);
  }
  // A handle already freed (the node gone) has no one to tell; the values are saved either way.
  (void)MMCPropertyChangeNotify(context_.notify_handle, static_cast<LPARAM>(context_.node));
  SetModified(false);
  return true;
}

bool ConnectorPage::ExchangeFailed(int id, const std::string& text) {
  QvnxMessageBox(kAdminCaption, text.c_str(), MB_ICONEXCLAMATION | MB_OK);
  controls().SetFocus(id);
  return false;
}

}  // namespace qvnxadmin
