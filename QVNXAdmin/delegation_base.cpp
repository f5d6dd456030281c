/*
 * Keeps a table of the live nodes, shared by all of them, and gives the default answers of the
 * node operations. A node enters the table while its base is constructed and leaves it when its
 * base is destroyed; the id it gets there is the cookie that leads back to it. Derived nodes
 * override the operations they handle, and the rest fall through to the answers here.
 */
#include "QVNXAdmin/delegation_base.h"

#include "QVNXAdmin/resources.h"
#include "platform/console/live_table.h"

namespace qvnxadmin {

namespace {

qvnx::console::LiveTable<CDelegationBase>& Nodes() {
  // Built on first use, inside a node's constructor, so even a node with static storage finds the
  // table ready and is destroyed before it.
  static qvnx::console::LiveTable<CDelegationBase> nodes;
  return nodes;
}

}  // namespace

CDelegationBase::CDelegationBase() : cookie_(Nodes().Add(this)) {}

CDelegationBase::~CDelegationBase() { Nodes().Remove(static_cast<uint32_t>(cookie_)); }

CDelegationBase* CDelegationBase::FromCookie(MMC_COOKIE cookie) {
  // Zero and negative cookies are turned away before the cast, which would turn -1 into
  // 18446744073709551615.
  if (cookie <= 0) return nullptr;
  return Nodes().Find(static_cast<uint64_t>(cookie));
}

// S_FALSE is a success code: SUCCEEDED accepts it, so a caller that must know whether the node
// acted has to compare with S_OK.
HRESULT CDelegationBase::GetResultViewType(LPOLESTR*, LONG*) { return S_FALSE; }
HRESULT CDelegationBase::OnExpand(IConsoleNameSpace*, IConsole*, HSCOPEITEM) { return S_FALSE; }
HRESULT CDelegationBase::OnShow(IConsole*, BOOL, HSCOPEITEM) { return S_FALSE; }
HRESULT CDelegationBase::OnAddImages(IImageList* images, HSCOPEITEM) { return SetImageStrips(images); }
HRESULT CDelegationBase::OnAddMenuItems(IContextMenuCallback*, LONG*) { return S_FALSE; }
HRESULT CDelegationBase::OnMenuCommand(IConsole*, LONG) { return S_FALSE; }
HRESULT CDelegationBase::OnSelect(IConsole*, BOOL, BOOL) { return S_FALSE; }
HRESULT CDelegationBase::CreatePropertyPages(IPropertySheetCallback*, LONG_PTR, IDataObject*) { return S_FALSE; }
HRESULT CDelegationBase::HasPropertyPages() { return S_FALSE; }
HRESULT CDelegationBase::OnListpad(IConsole*, BOOL) { return S_FALSE; }
HRESULT CDelegationBase::TaskNotify(IConsole*, LPARAM, LPARAM) { return S_FALSE; }

MMC_TASK* CDelegationBase::GetTasks(LPOLESTR, LONG* count) {
  if (count != nullptr) *count = 0;
  return nullptr;
}

HRESULT CDelegationBase::GetTaskpadTitle(LPOLESTR*) { return S_FALSE; }
HRESULT CDelegationBase::GetTaskpadDescription(LPOLESTR*) { return S_FALSE; }
HRESULT CDelegationBase::GetTaskpadBackground(MMC_TASK_DISPLAY_OBJECT*) { return S_FALSE; }
HRESULT CDelegationBase::GetListpadInfo(MMC_LISTPAD_INFO*) { return S_FALSE; }

}  // namespace qvnxadmin
