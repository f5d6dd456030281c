// The recipient management component data in process: which menus get the item, what the command does
// with a container that cannot be bound.

#include "QVNXRecipMgmt/component_data.h"

#include <gtest/gtest.h>

#include "common/snapin/testing/ds_data_object.h"
#include "platform/console/dialog.h"
#include "platform/console/ds_object_names.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/directory/memory_directory.h"

namespace {

using namespace qvnxrecipmgmt;

using snapin::testing::DsDataObject;

// Stands in for the console's menu and records what is added. It lives on the test's stack, so
// AddRef and Release return a fixed count and never delete it.
class Menu : public IContextMenuCallback {
 public:
  HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT AddItem(CONTEXTMENUITEM* item) override {
    commands.push_back(item->lCommandID);
    points.push_back(item->lInsertionPointID);
    return S_OK;
  }
  std::vector<LONG> commands, points;
};

// Holds one reference for the length of a test and gives it back in the destructor, even when an
// ASSERT leaves the test early.
struct Snapin {
  Snapin() : data(new CComponentData) { data->AddRef(); }
  ~Snapin() { data->Release(); }
  CComponentData* data;
};

TEST(RecipMgmtComponentData, TheItemOnlyUnderNewOfContainersAndOrganizationalUnits) {
  // The rows vary one condition at a time: an organizational unit without the NEW flag gets no
  // item, nor do other classes with it. The last row differs from the first class name only in its
  // capital O, so the comparison is case-sensitive.
  struct Row {
    const char* cls;
    LONG allowed;
    bool item;
  } rows[] = {
      {"organizationalUnit", CCM_INSERTIONALLOWED_NEW | CCM_INSERTIONALLOWED_TOP, true},
      {"container", CCM_INSERTIONALLOWED_NEW, true},
      {"organizationalUnit", CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_TASK, false},
      {"contact", CCM_INSERTIONALLOWED_NEW, false},
      {"user", CCM_INSERTIONALLOWED_NEW, false},
      {"group", CCM_INSERTIONALLOWED_NEW, false},
      {"OrganizationalUnit", CCM_INSERTIONALLOWED_NEW, false},
  };
  for (const Row& r : rows) {
    // A new component for each row, so a container path left from an earlier row cannot satisfy
    // the check at the end.
    Snapin s;
    Menu menu;
    DsDataObject data("LDAP://CN=X,DC=quorvane,DC=test", r.cls);
    // AddMenuItems takes a pointer to a changeable value, while the row is const.
    LONG allowed = r.allowed;
    EXPECT_EQ(s.data->AddMenuItems(&data, &menu, &allowed), S_OK) << r.cls;
    EXPECT_EQ(menu.commands.size(), r.item ? 1u : 0u) << r.cls << " " << r.allowed;
    // EXPECT_EQ does not stop the test, so the empty check keeps commands[0] from being read when
    // no item was added.
    if (r.item && !menu.commands.empty()) {
      EXPECT_EQ(menu.commands[0], 2);
      EXPECT_EQ(menu.points[0], CCM_INSERTIONPOINTID_PRIMARY_NEW);
    }
    // Checked for the rows without an item too: the path is stored even when the class is refused.
    EXPECT_EQ(s.data->container_path(), "LDAP://CN=X,DC=quorvane,DC=test") << "taken before the class test";
  }
}

TEST(RecipMgmtComponentData, RefusesAConsoleWithoutItsInterfaces) {
  struct NoInterfaces : IUnknown {
    HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
  } console;
  Snapin s;
  EXPECT_EQ(s.data->Initialize(&console), E_NOINTERFACE);
  // A refused console must not remain behind as the library's console.
  EXPECT_EQ(LibraryConsole(), nullptr);
}

TEST(RecipMgmtComponentData, AContainerThatCannotBeBoundIsReportedBeforeTheDialog) {
  // The directory has naming contexts but no OU=Gone, so binding to the container below fails.
  auto dir = std::make_shared<qvnx::directory::MemoryDirectory>();
  dir->SetNamingContexts("DC=quorvane,DC=test", "CN=Configuration,DC=quorvane,DC=test");
  qvnx::directory::ScopedProvider use(dir);
  qvnx::console::ScriptedPrompter prompter;
  int dialogs = 0;
  // Counts the dialogs instead of showing them, and would cancel one if it did open.
  qvnx::console::SetDialogRunner([&](qvnx::console::DialogBase&) {
    ++dialogs;
    return IDCANCEL;
  });
  Snapin s;
  Menu menu;
  DsDataObject data("LDAP://OU=Gone,DC=quorvane,DC=test", "organizationalUnit");
  LONG allowed = CCM_INSERTIONALLOWED_NEW;
  s.data->AddMenuItems(&data, &menu, &allowed);
  // Command 7 is not the menu item's ID, so it must succeed without a message.
  EXPECT_EQ(s.data->Command(7, &data), S_OK);
  EXPECT_TRUE(prompter.boxes.empty()) << "another command does nothing";
  // The failed bind is reported to the user in a box, while the console still gets S_OK.
  EXPECT_EQ(s.data->Command(2, &data), S_OK);
  // Reset before the ASSERT below, which could leave the test while the runner still refers to the
  // local `dialogs`.
  qvnx::console::SetDialogRunner(nullptr);
  EXPECT_EQ(dialogs, 0);
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].caption, "Quorvane/ex Pager Manangement");
  // rfind with position 0 matches only at the start, so this fixes the beginning of the message
  // and leaves open whatever follows the path.
  EXPECT_EQ(prompter.boxes[0].text.rfind("An error was encountered when attempting to create the pager object .  A "
                                         "failure occurred when obtaining an interface for the directory object "
                                         "LDAP://OU=Gone,DC=quorvane,DC=test. ",
                                         0),
            0u)
      << prompter.boxes[0].text;
}

}  // namespace
