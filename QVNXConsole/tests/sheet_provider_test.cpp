// A snap-in opening a sheet itself through the console's node manager.

#include <gtest/gtest.h>

#include "QVNXConsole/core/console_core.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/console/wide_text.h"
#include "tests/support/temp_root.h"

namespace {

using namespace qvnx::console;

// Page that reports the fixed change number 42 when applied. The handle comes from
// CreatePropertyPages and ties the report to the sheet the page is in.
class NamePage : public PropertyPage {
 public:
  explicit NamePage(LONG_PTR handle) : handle_(handle) {}
  std::string Title() const override { return "Device"; }
  bool OnApply() override {
    EXPECT_EQ(MMCPropertyChangeNotify(handle_, 42), S_OK);
    return true;
  }

 private:
  LONG_PTR handle_;
};

// A snap-in with one page; it records the property changes it is told of.
class PageSnapin : public IComponentData, public IExtendPropertySheet2 {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override {
    // IUnknown is answered through the IComponentData base every time, because COM compares
    // objects by their IUnknown pointer and the two bases would give different ones.
    if (iid == IID_IUnknown || iid == IID_IComponentData) {
      *out = static_cast<IComponentData*>(this);
    } else if (iid == IID_IExtendPropertySheet2) {
      *out = static_cast<IExtendPropertySheet2*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  // Never deletes: the snap-in is a local variable of the test, and the count exists only to be
  // compared at the end.
  ULONG Release() override { return --refs; }
  HRESULT Initialize(IUnknown*) override { return S_OK; }
  HRESULT CreateComponent(IComponent**) override { return E_NOTIMPL; }
  HRESULT Notify(IDataObject* data, MMC_NOTIFY_TYPE event, LPARAM, LPARAM param) override {
    // A property change is recorded only when it comes without a data object; the last parameter
    // is the number the page passed on.
    if (event == MMCN_PROPERTY_CHANGE && data == nullptr) changes.push_back(param);
    return S_FALSE;
  }
  HRESULT Destroy() override { return S_OK; }
  HRESULT QueryDataObject(MMC_COOKIE, DATA_OBJECT_TYPES, IDataObject**) override { return E_NOTIMPL; }
  HRESULT GetDisplayInfo(SCOPEDATAITEM*) override { return S_FALSE; }
  HRESULT CompareObjects(IDataObject*, IDataObject*) override { return S_FALSE; }
  HRESULT CreatePropertyPages(IPropertySheetCallback* sheet, LONG_PTR handle, IDataObject*) override {
    return sheet->AddPage(new NamePage(handle));
  }
  HRESULT QueryPagesFor(IDataObject*) override { return S_OK; }
  HRESULT GetWatermarks(IDataObject*, HBITMAP*, HBITMAP*, BOOL*) override { return S_FALSE; }

  // Starts at 1 for the test's own hold, so a final value of 1 means that every reference taken by
  // the console was given back.
  ULONG refs = 1;
  std::vector<LPARAM> changes;
};

// Follows the calls a snap-in makes to open its own sheet: create the provider, create the sheet,
// add primary pages, add extension pages, show. The pages can be added only once the sheet exists,
// and Show is what hands the model to on_sheet_opened.
TEST(SheetProvider, ASnapinOpensASheetThroughTheNodeManager) {
  qvnx::testing::TempRoot root;
  IPropertySheetProvider* provider = nullptr;
  // The node manager is available only while a ConsoleCore exists. The same call succeeds below,
  // once the core has been made.
  EXPECT_EQ(CoCreateInstance(CLSID_NodeManager, nullptr, 1, IID_IPropertySheetProvider,
                             reinterpret_cast<void**>(&provider)),
            REGDB_E_CLASSNOTREG)
      << "no console runs";
  ExtensionManager manager;
  // Declared outside the block so that it outlives the core, whose references to it are counted
  // after the block ends.
  PageSnapin snapin;
  {
    ConsoleCore core(manager);
    std::vector<PropertySheetModel*> opened;
    core.on_sheet_opened = [&](PropertySheetModel* m) { opened.push_back(m); };
    ASSERT_EQ(CoCreateInstance(CLSID_NodeManager, nullptr, 1, IID_IPropertySheetProvider,
                               reinterpret_cast<void**>(&provider)),
              S_OK);
    const std::u16string title = AnsiToWide("Night Desk");
    ASSERT_EQ(provider->CreatePropertySheet(title.c_str(), 1, 0, nullptr, 0), S_OK);
    // The cast picks one of the two bases, as the conversion to IUnknown would otherwise be
    // ambiguous.
    ASSERT_EQ(provider->AddPrimaryPages(static_cast<IComponentData*>(&snapin), 1, 0, 0), S_OK);
    ASSERT_EQ(provider->AddExtensionPages(), S_OK);
    ASSERT_EQ(provider->Show(0, 0), S_OK);
    // The provider is let go while the sheet is open, so the sheet must not depend on it from here
    // on.
    provider->Release();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->title(), "Night Desk");
    ASSERT_EQ(opened[0]->page_count(), 1u);
    // Apply calls NamePage::OnApply, which sends 42 through the handle; the console passes it to
    // PageSnapin::Notify, which stores it.
    EXPECT_TRUE(opened[0]->Apply());
    EXPECT_EQ(snapin.changes, std::vector<LPARAM>{42}) << "the change goes to the snap-in of the primary pages";
    core.CloseSheet(opened[0]);
  }
  EXPECT_EQ(snapin.refs, 1u) << "the console let go of the snap-in";
}

}  // namespace
