// The connector node's own operations (texts, menu, pages, taskpad) and the routingList texts, over an
// in-memory directory.

#include <gtest/gtest.h>

#include <set>

#include "QVNXAdmin/gateway_node.h"
#include "QVNXAdmin/gateway_text.h"
#include "QVNXAdmin/snapin_ids.h"
#include "platform/console/property_page.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/console/wide_text.h"
#include "platform/directory/memory_directory.h"
#include "tests/support/temp_root.h"

namespace {

using namespace qvnxadmin;
using qvnx::console::WideToAnsi;
using qvnx::console::WideView;

TEST(AddressSpaceText, RoutingListValues) {
  // A value reads type:address;cost, with an optional "Local:" in front that sets the scope to 1.
  // An empty address becomes "*" and an empty cost 1, but a cost that is no number becomes 0. A
  // value without a semicolon, colon or type is passed over; if none is left, the type is empty
  // with the single row "*" at cost 1.
  struct Row {
    std::vector<std::string> values;
    std::string type;
    std::vector<std::string> addresses;
    std::vector<int32_t> costs;
    int32_t scope;
  } rows[] = {
      {{"Local:PAGE:*;1"}, "PAGE", {"*"}, {1}, 1},
      {{"PAGE:;"}, "PAGE", {"*"}, {1}, 0},
      {{"PAGE:x;"}, "PAGE", {"x"}, {1}, 0},
      {{"PAGE:x;abc"}, "PAGE", {"x"}, {0}, 0},
      {{"PAGE:x"}, "", {"*"}, {1}, 0},
      {{":x;1", "noColon"}, "", {"*"}, {1}, 0},
      {{"PAGE:*;1", "PAGE:555*;5"}, "PAGE", {"*", "555*"}, {1, 5}, 0},
      {{}, "", {"*"}, {1}, 0},
  };
  for (const Row& r : rows) {
    const AddressSpace s = ParseAddressSpace(r.values);
    // An empty list has no first value to name the row by, so it gets a label of its own.
    const std::string label = r.values.empty() ? "(none)" : r.values[0];
    EXPECT_EQ(s.AddressType, r.type) << label;
    EXPECT_EQ(s.Addresses, r.addresses) << label;
    EXPECT_EQ(s.Costs, r.costs) << label;
    EXPECT_EQ(s.Scope, r.scope) << label;
  }
  AddressSpace local{"PAGE", {"*"}, {1}, 1};
  EXPECT_EQ(BuildAddressSpace(local), std::vector<std::string>{"Local:PAGE:*;1"});
  // Three addresses but two costs: "9*" has no partner and is not written.
  AddressSpace uneven{"PAGE", {"*", "555*", "9*"}, {1, 5}, 0};
  EXPECT_EQ(BuildAddressSpace(uneven), (std::vector<std::string>{"PAGE:*;1", "PAGE:555*;5"}))
      << "pair by pair while both lists have one";
  // The third pair repeats the first, address and cost alike, and is left out; the others keep
  // their order.
  AddressSpace twice{"PAGE", {"*", "555*", "*"}, {1, 5, 1}, 0};
  EXPECT_EQ(BuildAddressSpace(twice), (std::vector<std::string>{"PAGE:*;1", "PAGE:555*;5"}))
      << "a row listed twice is written once";
}

TEST(AddressSpaceText, ModifyTime) {
  EXPECT_EQ(FormatModifyTime("not a time"), "Unknown");
  // The text is in local time, so the zone is fixed to make the result the same on every machine.
  // tzset makes the C library take over the changed variable.
  setenv("TZ", "UTC", 1);
  tzset();
  // 13:05:01 becomes 1:05 PM: the seconds are dropped and the hour has no leading zero.
  EXPECT_EQ(FormatModifyTime("20261217130501Z"), "12/17/2026 1:05 PM");
  // Hour 0 is shown as 12 AM, month and day have no leading zero, and a fraction of a second is
  // accepted.
  EXPECT_EQ(FormatModifyTime("20260101000000.0Z"), "1/1/2026 12:00 AM");
  unsetenv("TZ");
  tzset();
}

// Records each item as its text, "#" and its command id, or as "-" when it has no text, so one
// comparison covers order, separators and ids.
class Menu : public IContextMenuCallback {
 public:
  HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT AddItem(CONTEXTMENUITEM* item) override {
    // With -1 nothing is refused. With 2 the first two items are taken and the third fails,
    // without being recorded.
    if (refuse_after >= 0 && static_cast<int>(items.size()) >= refuse_after) return E_FAIL;
    items.push_back(item->strName ? WideToAnsi(WideView(item->strName)) + "#" + std::to_string(item->lCommandID)
                                  : std::string("-"));
    EXPECT_EQ(item->lInsertionPointID, CCM_INSERTIONPOINTID_PRIMARY_TASK);
    return S_OK;
  }
  std::vector<std::string> items;
  int refuse_after = -1;
};

// A sheet that refuses the pages at the given positions (and deletes every page it is given).
class Pages : public IPropertySheetCallback {
 public:
  HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT AddPage(HPROPSHEETPAGE page) override {
    // The title is read before the page is deleted. Refused pages are recorded as well, so the
    // number of titles tells how many pages were tried.
    titles.push_back(page->Title());
    delete page;
    // The page has just been added to the titles, so size() - 1 is its own position, counted from
    // 0.
    return refuse.count(titles.size() - 1) ? E_ACCESSDENIED : S_OK;
  }
  HRESULT RemovePage(HPROPSHEETPAGE) override { return E_NOTIMPL; }
  std::vector<std::string> titles;
  std::set<size_t> refuse;
};

// Gives each test its own directory filled from the seed file, so entries added by one test are
// not seen by the next.
class GatewayNode : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::make_shared<qvnx::directory::MemoryDirectory>();
    directory_->SetNamingContexts("DC=quorvane,DC=test", "CN=Configuration,DC=quorvane,DC=test");
    std::string error;
    ASSERT_TRUE(directory_->LoadLdifFile(QVNX_SOURCE_ROOT "/tests/fixtures/ldap/seed.ldif", &error)) << error;
    // Installed after the seed is loaded. It is the last member, so it is destroyed first, while
    // the directory it was given still exists.
    use_ = std::make_unique<qvnx::directory::ScopedProvider>(directory_);
  }
  // Adds a connector entry with the given display name and opens a node on it. The entry has no
  // configuration or routingList, so apart from its name the node works with defaults. The name of
  // the entry is fixed, so each test calls this once.
  std::unique_ptr<CGWNode> Node(const std::string& display_name) {
    const std::string dn = "CN=QuorvaneEXSRV7,DC=quorvane,DC=test";
    EXPECT_EQ(directory_->AddEntry(dn, {{"objectClass", {qvnx::directory::Value::String("mailGateway")}},
                              {"cn", {qvnx::directory::Value::String("QuorvaneEXSRV7")}},
                              {"adminDisplayName", {qvnx::directory::Value::String(display_name)}}}),
              S_OK);
    return std::make_unique<CGWNode>("LDAP://" + dn);
  }
  qvnx::testing::TempRoot root_;
  qvnx::console::ScriptedPrompter prompter_;
  std::shared_ptr<qvnx::directory::MemoryDirectory> directory_;
  std::unique_ptr<qvnx::directory::ScopedProvider> use_;
};

TEST_F(GatewayNode, DisplayTextsAreCopiedUnchangedAndCut) {
  auto node = Node("Pager %s " + std::string(200, 'x'));
  const std::string name = node->GetDisplayName(0);
  // The name has 9 + 200 = 209 characters and is cut to 127; the %s at its start comes through
  // untouched.
  EXPECT_EQ(name.size(), 127u);
  EXPECT_EQ(name.substr(0, 9), "Pager %s ");
  EXPECT_STREQ(node->GetDisplayName(1), "Text Messaging Connector");
  // A kind without a text gives an empty string, not null.
  EXPECT_STREQ(node->GetDisplayName(2), "");
  EXPECT_STREQ(node->GetAdminText(2), "MAPI");
  EXPECT_STREQ(node->GetAdminText(5), "");
  EXPECT_EQ(node->GetNodeType(), NODETYPE_GatewayNode);
}

TEST_F(GatewayNode, TaskMenuOnlyWhereTasksAreAllowed) {
  auto node = Node("C");
  Menu menu;
  // Two insertion points are allowed, but not the one for tasks: the call succeeds and adds
  // nothing.
  LONG allowed = CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_VIEW;
  EXPECT_EQ(node->OnAddMenuItems(&menu, &allowed), S_OK);
  EXPECT_TRUE(menu.items.empty());
  allowed = CCM_INSERTIONALLOWED_TASK;
  EXPECT_EQ(node->OnAddMenuItems(&menu, &allowed), S_OK);
  EXPECT_EQ(menu.items, (std::vector<std::string>{"View Statistics...#4", "-", "Export Devices...#2",
                                                   "Import Devices...#3", "-", "Rescan Reminders Configuration...#5"}));
  Menu refusing;
  // The third item is refused, so the failure has to be passed on and none of the remaining items
  // offered.
  refusing.refuse_after = 2;
  EXPECT_EQ(node->OnAddMenuItems(&refusing, &allowed), E_FAIL);
  EXPECT_EQ(refusing.items.size(), 2u) << "stops at the first refused item";
  // An unknown command is answered with S_OK and shows no box.
  EXPECT_EQ(node->OnMenuCommand(nullptr, 99), S_OK);
  EXPECT_TRUE(prompter_.boxes.empty());
}

TEST_F(GatewayNode, PagesInOrderAndTheSheetsRefusals) {
  auto node = Node("C");
  Pages all;
  EXPECT_EQ(node->CreatePropertyPages(&all, 0, nullptr), S_OK);
  EXPECT_EQ(all.titles, (std::vector<std::string>{"General", "Service Providers", "Modems", "Logging", "Notification",
                                                   "Reminders", "Address Space"}));
  Pages second;
  // Position 1 is Service Providers. The refused page is counted too, hence two titles and not
  // one.
  second.refuse = {1};
  EXPECT_EQ(node->CreatePropertyPages(&second, 0, nullptr), E_ACCESSDENIED);
  EXPECT_EQ(second.titles.size(), 2u) << "a refused early page stops";
  Pages middle;
  // Positions 3 to 5 may be refused without stopping the sheet: all seven pages are still offered
  // and the result is S_OK.
  middle.refuse = {3, 4, 5};
  EXPECT_EQ(node->CreatePropertyPages(&middle, 0, nullptr), S_OK) << "Logging to Reminders do not count";
  EXPECT_EQ(middle.titles.size(), 7u);
  Pages last;
  // The last page, Address Space, counts again: its refusal becomes the result of the whole call.
  last.refuse = {6};
  EXPECT_EQ(node->CreatePropertyPages(&last, 0, nullptr), E_ACCESSDENIED);
}

TEST_F(GatewayNode, TaskpadTexts) {
  auto node = Node("C");
  LPOLESTR view = nullptr;
  // Not 0 at the start, so the 0 expected below must have been written by the call.
  LONG options = 7;
  ASSERT_EQ(node->GetResultViewType(&view, &options), S_OK);
  const std::string address = WideToAnsi(WideView(view));
  CoTaskMemFree(view);
  EXPECT_EQ(options, 0);
  EXPECT_EQ(address.rfind("res://", 0), 0u);
  char cookie[16];
  // The page address ends in "#" and the cookie in hexadecimal. That is the form of the group text
  // from which the taskpad calls find the node.
  std::snprintf(cookie, sizeof cookie, "%lx", static_cast<unsigned long>(node->GetCookie()));
  EXPECT_NE(address.find("/horizontal.htm#" + std::string(cookie)), std::string::npos);

  LONG count = 0;
  MMC_TASK* tasks = node->GetTasks(nullptr, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(WideToAnsi(WideView(tasks[0].szText)), "Refresh Queue");
  EXPECT_EQ(WideToAnsi(WideView(tasks[0].szHelpString)), "Click here to refresh the queue");
  EXPECT_EQ(tasks[0].eActionType, MMC_ACTION_ID);
  EXPECT_EQ(tasks[0].nCommandID, 0);
  const std::string over = WideToAnsi(WideView(tasks[0].sDisplayObject.szMouseOverBitmap));
  // "/buttonover.bmp" has 15 characters. Only this end is compared, because the part before it
  // depends on where the library lies.
  EXPECT_EQ(over.substr(over.size() - 15), "/buttonover.bmp");
  // Each text is an allocation of its own and is freed before the array, since deleting the array
  // does not free what its members point to.
  for (LPOLESTR text : {tasks[0].szText, tasks[0].szHelpString, tasks[0].sDisplayObject.szMouseOverBitmap,
                        tasks[0].sDisplayObject.szMouseOffBitmap}) {
    CoTaskMemFree(text);
  }
  delete[] tasks;

  LPOLESTR text = nullptr;
  ASSERT_EQ(node->GetTaskpadTitle(&text), S_OK);
  EXPECT_EQ(WideToAnsi(WideView(text)), "Connection Queue");
  CoTaskMemFree(text);
  ASSERT_EQ(node->GetTaskpadDescription(&text), S_OK);
  EXPECT_EQ(WideToAnsi(WideView(text)), "Queue of active and pending connections to service providers.");
  CoTaskMemFree(text);
  // The node offers no list pad, so it answers S_FALSE even when there is nowhere to put the
  // information.
  EXPECT_EQ(node->GetListpadInfo(nullptr), S_FALSE);
}

}  // namespace
