/*
 * Answers the console's calls for one view by finding the node concerned and passing the call on.
 * The node comes from the data object, from a cookie, or from the task group text, depending on
 * what the call carries. Queue rows are no nodes: their display text is made here from the row
 * that the item's parameter names. Texts for display stay in one member buffer, which the next
 * display request overwrites.
 */
#include "QVNXAdmin/component.h"

#include <new>

#include "QVNXAdmin/component_data.h"
#include "QVNXAdmin/delegation_base.h"
#include "QVNXAdmin/enum_task.h"
#include "QVNXAdmin/gateway_node.h"
#include "QVNXAdmin/resources.h"
#include "QVNXAdmin/snapin_data_object.h"
#include "platform/base/strings.h"
#include "platform/console/wide_text.h"

namespace qvnxadmin {

CComponent::CComponent(CComponentData* parent) : CComponentBase(parent) {}

void* CComponent::QueryExtraInterface(const IID& iid) {
  return iid == IID_IExtendTaskPad ? static_cast<IExtendTaskPad*>(this) : nullptr;
}

HRESULT CComponent::Notify(IDataObject* data, MMC_NOTIFY_TYPE event, LPARAM arg, LPARAM param) {
  // Handled before the node lookup because the image list arrives in arg and no node is involved.
  if (event == MMCN_ADD_IMAGES) {
    // Strips the console cannot take leave its own images: nothing to tell the user.
    (void)SetImageStrips(reinterpret_cast<IImageList*>(arg));
    return S_OK;
  }
  CDelegationBase* node = ExtractNode(data);
  if (node == nullptr) return S_FALSE;
  switch (event) {
    // The two flags are packed into arg as 16-bit halves, low half first: 0x00010000 calls
    // OnSelect with 0 and 1.
    case MMCN_SELECT: return node->OnSelect(console_, arg & 0xFFFF, (arg >> 16) & 0xFFFF);
    case MMCN_SHOW: return node->OnShow(console_, static_cast<BOOL>(arg), static_cast<HSCOPEITEM>(param));
    case MMCN_LISTPAD: return node->OnListpad(console_, static_cast<BOOL>(arg));
    default: return S_FALSE;
  }
}

HRESULT CComponent::GetResultViewType(MMC_COOKIE cookie, LPOLESTR* view, LONG* options) {
  if (view == nullptr || options == nullptr) return E_POINTER;
  // A cookie without a node gets a null view and no options instead of an error.
  if (CDelegationBase* node = CDelegationBase::FromCookie(cookie)) return node->GetResultViewType(view, options);
  *view = nullptr;
  *options = 0;
  return S_OK;
}

// Fills in only the fields the mask asks for. Scope items carry a node cookie in lParam and result
// rows a row id, so bScopeItem must be tested before lParam is interpreted. An id that names no
// current row leaves the item as it came.
HRESULT CComponent::GetDisplayInfo(RESULTDATAITEM* item) {
  if (item == nullptr) return S_OK;
  if (item->bScopeItem) {
    if (CDelegationBase* node = CDelegationBase::FromCookie(item->lParam)) {
      if (item->mask & RDI_STR) {
        display_text_ = qvnx::console::AnsiToWide(node->GetDisplayName(item->nCol));
        // The item only borrows this pointer: it points into display_text_ and holds until the
        // next text is made, so the buffer must be a member and not a local.
        item->str = display_text_.data();
      }
      if (item->mask & RDI_IMAGE) item->nImage = node->GetBitmapIndex();
    }
  } else if (const QueueItem* row = CGWNode::RowFromParam(item->lParam)) {
    if (item->mask & RDI_STR) {
      display_text_ = qvnx::console::AnsiToWide(QueueColumnText(*row, item->nCol));
      item->str = display_text_.data();
    }
    if (item->mask & RDI_IMAGE) item->nImage = 1;
  }
  return S_OK;
}

HRESULT CComponent::AddMenuItems(IDataObject* data, IContextMenuCallback* callback, LONG* insertion_allowed) {
  CDelegationBase* node = ExtractNode(data);
  return node == nullptr ? S_FALSE : node->OnAddMenuItems(callback, insertion_allowed);
}

HRESULT CComponent::Command(LONG command_id, IDataObject* data) {
  CDelegationBase* node = ExtractNode(data);
  return node == nullptr ? S_FALSE : node->OnMenuCommand(console_, command_id);
}

HRESULT CComponent::CreatePropertyPages(IPropertySheetCallback* callback, LONG_PTR handle, IDataObject* data) {
  CDelegationBase* node = ExtractNode(data);
  return node == nullptr ? S_FALSE : node->CreatePropertyPages(callback, handle, data);
}

HRESULT CComponent::QueryPagesFor(IDataObject* data) {
  CDelegationBase* node = ExtractNode(data);
  return node == nullptr ? S_FALSE : node->HasPropertyPages();
}

HRESULT CComponent::TaskNotify(IDataObject* data, LPARAM arg, LPARAM param) {
  CDelegationBase* node = ExtractNode(data);
  return node == nullptr ? S_FALSE : node->TaskNotify(console_, arg, param);
}

// Wraps the node's task array in an enumerator. A node without tasks gives S_OK with a null
// enumerator.
HRESULT CComponent::EnumTasks(IDataObject* data, LPOLESTR group, IEnumTASK** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  CDelegationBase* node = ExtractNode(data);
  if (node == nullptr) return S_FALSE;
  LONG count = 0;
  MMC_TASK* tasks = node->GetTasks(group, &count);
  if (tasks == nullptr) return S_OK;
  auto* enumerator = new (std::nothrow) CEnumTASK(tasks, static_cast<ULONG>(count));
  // The enumerator was to take over the array and its texts. Without one they are freed here, the
  // texts first, because the array holds the pointers to them.
  if (enumerator == nullptr) {
    for (LONG i = 0; i < count; ++i) FreeTaskTexts(tasks[i]);
    delete[] tasks;
    return E_OUTOFMEMORY;
  }
  last_enum_ = enumerator;
  return enumerator->QueryInterface(IID_IEnumTASK, reinterpret_cast<void**>(out));
}

CDelegationBase* NodeFromTaskGroup(LPCOLESTR group) {
  const std::string text = qvnx::console::WideToAnsi(qvnx::console::WideView(group));
  // Read in base 16, so the text "1F" names cookie 31.
  const uint32_t cookie = qvnx::base::StrToUL32(text, 16);
  if (cookie == 0) return nullptr;
  return CDelegationBase::FromCookie(cookie);
}

HRESULT CComponent::GetTitle(LPOLESTR group, LPOLESTR* title) {
  CDelegationBase* node = NodeFromTaskGroup(group);
  return node == nullptr ? S_FALSE : node->GetTaskpadTitle(title);
}

HRESULT CComponent::GetDescriptiveText(LPOLESTR group, LPOLESTR* text) {
  CDelegationBase* node = NodeFromTaskGroup(group);
  return node == nullptr ? S_FALSE : node->GetTaskpadDescription(text);
}

HRESULT CComponent::GetBackground(LPOLESTR group, MMC_TASK_DISPLAY_OBJECT* background) {
  CDelegationBase* node = NodeFromTaskGroup(group);
  return node == nullptr ? S_FALSE : node->GetTaskpadBackground(background);
}

HRESULT CComponent::GetListPadInfo(LPOLESTR group, MMC_LISTPAD_INFO* info) {
  CDelegationBase* node = NodeFromTaskGroup(group);
  return node == nullptr ? S_FALSE : node->GetListpadInfo(info);
}

}  // namespace qvnxadmin
