#pragma once
// The small console objects handed to a snap-in for one call: the context menu callback that collects
// the items a snap-in adds, and the property sheet callback that gives its pages to a sheet.

#include <atomic>
#include <vector>

#include "QVNXConsole/core/context_menus.h"
#include "platform/console/property_sheet.h"

namespace qvnx::console {

class MenuCallback : public IContextMenuCallback {
 public:
  explicit MenuCallback(std::vector<MenuEntry>* entries) : entries_(entries) {}
  void set_owner(SnapIn* owner) { owner_ = owner; }

  [[nodiscard]] HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;
  // Refuses an item without a name unless it is a separator; the insertion point must be one of the
  // four primary ones.
  [[nodiscard]] HRESULT AddItem(CONTEXTMENUITEM* item) override;

 private:
  ~MenuCallback() override = default;
  std::atomic<ULONG> refs_{0};
  std::vector<MenuEntry>* entries_;
  SnapIn* owner_ = nullptr;
};

class SheetCallback : public IPropertySheetCallback {
 public:
  explicit SheetCallback(PropertySheetModel* sheet) : sheet_(sheet) {}

  [[nodiscard]] HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;
  [[nodiscard]] HRESULT AddPage(HPROPSHEETPAGE page) override;
  [[nodiscard]] HRESULT RemovePage(HPROPSHEETPAGE) override { return E_NOTIMPL; }

 private:
  ~SheetCallback() override = default;
  std::atomic<ULONG> refs_{0};
  PropertySheetModel* sheet_;
};

}  // namespace qvnx::console
