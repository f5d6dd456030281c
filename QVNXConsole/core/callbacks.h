#pragma once
// The small console objects handed to a snap-in for one call: the context menu callback that collects
// the items a snap-in adds, and the property sheet callback that gives its pages to a sheet. Both are
// made with no reference: the first AddRef or QueryInterface takes it.

#include <vector>

#include "QVNXConsole/core/context_menus.h"
#include "platform/com/com_object.h"
#include "QVNXConsole/core/property_sheet.h"

namespace qvnx::console {

class MenuCallback : public com::Object<E_POINTER, com::Implements<IContextMenuCallback, IID_IContextMenuCallback>> {
 public:
  explicit MenuCallback(std::vector<MenuEntry>* entries) : Object(0), entries_(entries) {}
  void set_owner(SnapIn* owner) { owner_ = owner; }

  // Refuses an item without a name unless it is a separator; the insertion point must be one of the
  // four primary ones.
  [[nodiscard]] HRESULT AddItem(CONTEXTMENUITEM* item) override;

 private:
  ~MenuCallback() override = default;
  std::vector<MenuEntry>* entries_;
  SnapIn* owner_ = nullptr;
};

class SheetCallback
    : public com::Object<E_POINTER, com::Implements<IPropertySheetCallback, IID_IPropertySheetCallback>> {
 public:
  explicit SheetCallback(PropertySheetModel* sheet) : Object(0), sheet_(sheet) {}

  [[nodiscard]] HRESULT AddPage(HPROPSHEETPAGE page) override;
  [[nodiscard]] HRESULT RemovePage(HPROPSHEETPAGE) override { return E_NOTIMPL; }

 private:
  ~SheetCallback() override = default;
  PropertySheetModel* sheet_;
};

}  // namespace qvnx::console
