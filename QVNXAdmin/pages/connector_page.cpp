#include "QVNXAdmin/pages/connector_page.h"

#include "QVNXAdmin/snapin_ids.h"
#include "platform/console/runtime/console_runtime.h"

namespace qvnxadmin {

ConnectorPage::ConnectorPage(const PageInfo& info, const PageContext& context) : info_(info), context_(context) {
  if (context_.sheet) context_.sheet->Attach(this);
}

ConnectorPage::~ConnectorPage() {
  if (context_.sheet) context_.sheet->Detach(this);
}

void ConnectorPage::ShowStoredValues() {
  ShowStored();
  if (widget_reload_) widget_reload_();
}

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
  // The warning waits for the node's save: it follows a write that succeeded.
  if (changed_ && context_.sheet) context_.sheet->NoticeDue();
  // A handle already freed (the node gone) has no one to tell.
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
