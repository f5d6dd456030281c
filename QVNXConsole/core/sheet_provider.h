#pragma once
// The node manager's property sheet provider: lets a snap-in open a sheet itself (for an object it
// just made, say), with its own pages and those of the property sheet extensions of the data object's
// node type. Show hands the sheet to the console (ConsoleCore::AdoptSheet), which shows it like any
// other; property changes reported on its handle go to the snap-in that added the primary pages.

#include <memory>
#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/console/mmc.h"
#include "QVNXConsole/core/property_sheet.h"

namespace qvnx::console {

class ConsoleCore;

// Made with no reference: the first QueryInterface or AddRef takes it.
class SheetProvider
    : public com::Object<E_POINTER, com::Implements<IPropertySheetProvider, IID_IPropertySheetProvider>> {
 public:
  explicit SheetProvider(ConsoleCore* core) : Object(0), core_(core) {}

  [[nodiscard]] HRESULT CreatePropertySheet(LPCOLESTR title, BOOL property_sheet, MMC_COOKIE cookie, IDataObject* data,
                              DWORD options) override;
  [[nodiscard]] HRESULT FindPropertySheet(MMC_COOKIE cookie, IComponent* component, IDataObject* data) override;
  [[nodiscard]] HRESULT AddPrimaryPages(IUnknown* snapin, BOOL create_handle, LONG_PTR window, BOOL scope) override;
  [[nodiscard]] HRESULT AddExtensionPages() override;
  [[nodiscard]] HRESULT Show(LONG_PTR window, int page) override;

 private:
  ~SheetProvider() override;
  [[nodiscard]] HRESULT AddPagesOf(IUnknown* object, LONG_PTR handle);

  ConsoleCore* core_;
  std::string title_;
  ComPtr<IDataObject> data_;
  // The snap-in that added the primary pages; shared with the sheet, which reports to it.
  std::shared_ptr<ComPtr<IComponentData>> primary_;
  std::unique_ptr<PropertySheetModel> model_;
  std::vector<IUnknown*> extensions_;
};

}  // namespace qvnx::console
