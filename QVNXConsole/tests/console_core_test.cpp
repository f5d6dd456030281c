// The console core with snap-ins made in the test (no library, no directory): the scope items a
// snap-in inserts and deletes, the names it gives on demand, and the result pane that only the
// snap-in filling it may change, emptied when its item goes.

#include "QVNXConsole/core/console_core.h"

#include <gtest/gtest.h>

#include "platform/console/wide_text.h"
#include "tests/support/temp_root.h"

namespace {

using namespace qvnx::console;

// A snap-in whose component data is also its component: it names scope items and result cells by
// their cookie ("Item 7", "7:1") and shows every item as a plain list.
class TestSnapin : public IComponentData, public IComponent {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IComponentData) {
      *out = static_cast<IComponentData*>(this);
    } else if (iid == IID_IComponent) {
      *out = static_cast<IComponent*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT Initialize(IUnknown*) override { return S_OK; }
  HRESULT Initialize(IConsole*) override { return S_OK; }
  HRESULT CreateComponent(IComponent**) override { return E_NOTIMPL; }
  HRESULT Notify(IDataObject*, MMC_NOTIFY_TYPE, LPARAM, LPARAM) override { return S_FALSE; }
  HRESULT Destroy() override { return S_OK; }
  HRESULT Destroy(MMC_COOKIE) override { return S_OK; }
  HRESULT QueryDataObject(MMC_COOKIE, DATA_OBJECT_TYPES, IDataObject**) override { return E_NOTIMPL; }
  HRESULT CompareObjects(IDataObject*, IDataObject*) override { return S_FALSE; }
  HRESULT GetResultViewType(MMC_COOKIE, LPOLESTR*, LONG*) override { return S_FALSE; }
  HRESULT GetDisplayInfo(SCOPEDATAITEM* item) override {
    text_ = AnsiToWide("Item " + std::to_string(item->lParam));
    item->displayname = text_.data();
    return S_OK;
  }
  HRESULT GetDisplayInfo(RESULTDATAITEM* item) override {
    text_ = AnsiToWide(std::to_string(item->lParam) + ":" + std::to_string(item->nCol));
    item->str = text_.data();
    return S_OK;
  }

  ULONG refs = 1;

 private:
  std::u16string text_;
};

// The console's record of a loaded snap-in, made by hand.
struct Loaded {
  TestSnapin snapin;
  SnapIn record;
  Loaded() {
    record.data.reset(static_cast<IComponentData*>(&snapin));
    record.component.reset(static_cast<IComponent*>(&snapin));
  }
};

// Inserts a snap-in's scope item below `parent`: a fixed name, or (null) one the snap-in gives.
HSCOPEITEM Insert(ConsoleCore& core, Loaded& owner, HSCOPEITEM parent, const char* name, LPARAM cookie) {
  std::u16string text = name == nullptr ? u"" : AnsiToWide(name);
  SCOPEDATAITEM sdi;
  sdi.mask = SDI_STR | SDI_PARAM;
  sdi.displayname = name == nullptr ? MMC_CALLBACK : text.data();
  sdi.lParam = cookie;
  sdi.relativeID = parent;
  EXPECT_EQ(core.InsertSnapinItem(&owner.record, &sdi), S_OK);
  return sdi.ID;
}

class ConsoleCoreTest : public ::testing::Test {
 protected:
  qvnx::testing::TempRoot root_;
  Loaded a_, b_;  // outlive the console, which holds their items
  ExtensionManager manager_;
  ConsoleCore core_{manager_};
};

TEST_F(ConsoleCoreTest, ASnapinDeletesOnlyItsOwnItems) {
  core_.AddRoots();
  const HSCOPEITEM top = core_.Roots()[0];
  const HSCOPEITEM folder = Insert(core_, a_, top, "Folder", 1);
  const HSCOPEITEM mine = Insert(core_, a_, folder, nullptr, 2);
  const HSCOPEITEM theirs = Insert(core_, b_, folder, "Theirs", 3);
  EXPECT_EQ(core_.ItemName(folder), "Folder");
  EXPECT_EQ(core_.ItemName(mine), "Item 2") << "a name given on demand comes from the owner";
  SCOPEDATAITEM orphan;
  orphan.relativeID = 999;
  EXPECT_EQ(core_.InsertSnapinItem(&a_.record, &orphan), E_INVALIDARG);

  ASSERT_EQ(core_.DeleteSnapinItem(&a_.record, folder, false), S_OK);
  EXPECT_EQ(core_.Children(folder), std::vector<HSCOPEITEM>{theirs}) << "only the caller's children go";
  EXPECT_EQ(core_.Item(mine), nullptr);
  ASSERT_EQ(core_.DeleteSnapinItem(&b_.record, folder, true), S_OK);
  EXPECT_TRUE(core_.Children(folder).empty());
  EXPECT_NE(core_.Item(folder), nullptr) << "another snap-in's item stays";

  core_.Shutdown();
  EXPECT_EQ(core_.Item(folder), nullptr) << "the snap-ins' items go at shutdown";
  EXPECT_TRUE(core_.Children(top).empty());
  EXPECT_EQ(core_.Roots().size(), 2u) << "the console's own stay";
}

TEST_F(ConsoleCoreTest, OnlyTheSnapinShowingTheResultPaneChangesIt) {
  core_.AddRoots();
  const HSCOPEITEM item = Insert(core_, a_, core_.Roots()[0], "Devices", 5);
  core_.Select(item);
  ASSERT_EQ(core_.selected(), item);
  EXPECT_EQ(core_.InsertResultColumn(&b_.record, 0, "Other", 50), E_UNEXPECTED);
  ASSERT_EQ(core_.InsertResultColumn(&a_.record, 0, "Pager", 100), S_OK);

  int changes = 0;
  core_.on_changed = [&] { ++changes; };
  RESULTDATAITEM row;
  row.str = MMC_CALLBACK;
  row.lParam = 7;
  EXPECT_EQ(core_.InsertResultItem(&b_.record, row), E_UNEXPECTED);
  ASSERT_EQ(core_.InsertResultItem(&a_.record, row), S_OK);
  EXPECT_GT(changes, 0) << "the window is told of the new row";
  ASSERT_EQ(core_.result().rows.size(), 1u);
  EXPECT_EQ(core_.result().rows[0].texts, (std::vector<std::string>{"7:0", "7:1", "7:2"}))
      << "every column's text is asked of the snap-in";

  core_.SetVerb(&b_.record, MMC_VERB_PROPERTIES, 1);
  EXPECT_FALSE(core_.PropertiesEnabled(item));
  core_.SetVerb(&a_.record, MMC_VERB_PROPERTIES, 1);
  EXPECT_TRUE(core_.PropertiesEnabled(item));

  ASSERT_EQ(core_.DeleteSnapinItem(&a_.record, item, true), S_OK);
  EXPECT_EQ(core_.selected(), 0);
  EXPECT_TRUE(core_.result().rows.empty());
  EXPECT_EQ(core_.InsertResultItem(&a_.record, row), E_UNEXPECTED) << "the pane of a deleted item takes no rows";
  core_.on_changed = nullptr;
}

}  // namespace
