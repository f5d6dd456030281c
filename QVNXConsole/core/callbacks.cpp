/*
 * Turns what a snap-in hands over during a call into console data. An accepted menu item becomes a
 * MenuEntry in the caller's list, stamped with the owner set beforehand, and a page goes to the
 * sheet model.
 */
#include "QVNXConsole/core/callbacks.h"

#include "platform/console/wide_text.h"

namespace qvnx::console {

HRESULT MenuCallback::AddItem(CONTEXTMENUITEM* item) {
  if (item == nullptr) return E_POINTER;
  const bool separator = (item->fFlags & MF_SEPARATOR) != 0 || (item->fSpecialFlags & CCM_SPECIAL_SEPARATOR) != 0;
  const LONG point = item->lInsertionPointID;
  if (point != CCM_INSERTIONPOINTID_PRIMARY_TOP && point != CCM_INSERTIONPOINTID_PRIMARY_NEW &&
      point != CCM_INSERTIONPOINTID_PRIMARY_TASK && point != CCM_INSERTIONPOINTID_PRIMARY_VIEW) {
    return E_INVALIDARG;
  }
  // A separator may come without a name; its text is then converted from null.
  if (!separator && item->strName == nullptr) return E_INVALIDARG;
  MenuEntry e;
  e.text = WideToAnsi(WideView(item->strName));
  e.status = WideToAnsi(WideView(item->strStatusBarText));
  e.command = item->lCommandID;
  e.insertion_point = point;
  e.separator = separator;
  e.owner = owner_;
  entries_->push_back(std::move(e));
  return S_OK;
}

HRESULT SheetCallback::AddPage(HPROPSHEETPAGE page) {
  if (page == nullptr) return E_INVALIDARG;
  // The sheet takes ownership here, so the caller must not delete the page afterwards.
  sheet_->AddPage(std::unique_ptr<PropertyPage>(page));
  return S_OK;
}

}  // namespace qvnx::console
