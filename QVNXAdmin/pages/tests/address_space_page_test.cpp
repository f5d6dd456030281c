// The Address Space page and its "Edit Addressing" dialog: rows from the node's lists, add, change and
// remove, the scope, and apply into the node's address-space members.

#include "QVNXAdmin/pages/address_space_page_logic.h"

#include <gtest/gtest.h>

#include "QVNXAdmin/pages/tests/page_test_support.h"
#include "platform/console/mmc.h"
#include "platform/console/runtime/scripted_prompter.h"

namespace qvnxadmin {
namespace {

using testing::ScriptedAddressDialog;

class AddressSpacePageTest : public ::testing::Test {
 protected:
  AddressSpacePageLogic& Page() {
    page_ = std::make_unique<AddressSpacePageLogic>(AddressSpaceMembers{type_, addresses_, costs_, scope_}, dialogs_,
                                                    [this] { ++changes_; });
    page_->Init();
    return *page_;
  }
  void SelectRow(int row) { page_->controls().Select(IDC_AS_LIST, row); }

  std::string type_ = "PAGE";
  std::vector<std::string> addresses_ = {"*", "555*"};
  std::vector<int32_t> costs_ = {1, 5, 9};  // one cost too many: rows stop at the shorter list
  int32_t scope_ = 0;
  qvnx::console::ScriptedPrompter prompter_;
  ScriptedAddressDialog dialogs_;
  std::unique_ptr<AddressSpacePageLogic> page_;
  int changes_ = 0;
};

TEST_F(AddressSpacePageTest, ShowsTheRowsTypeAndScope) {
  AddressSpacePageLogic& page = Page();
  using Rows = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(page.rows(), (Rows{{"*", "1"}, {"555*", "5"}}));
  EXPECT_EQ(page.controls().Text(IDC_AS_TYPE), "PAGE");
  EXPECT_TRUE(page.controls().Checked(IDC_AS_ORGANIZATION));
  EXPECT_FALSE(page.controls().Checked(IDC_AS_ROUTINGGROUP));
  EXPECT_EQ(changes_, 0);
}

TEST_F(AddressSpacePageTest, AddAndChangeReadTheCostAndUpperCaseTheAddress) {
  struct Case {
    const char* label;
    const char *address, *cost;
    const char *want_address, *want_cost;
  } cases[] = {
      {"lower case address", "abc*", "3", "ABC*", "3"},
      {"empty cost", "x", "", "X", "1"},
      {"cost 0", "x", "0", "X", "1"},
      {"leading digits", "x", "12ab", "X", "12"},
      {"a ; is kept out", "a;b", "2", "AB", "2"},
  };
  for (const Case& c : cases) {
    AddressSpacePageLogic& page = Page();
    dialogs_.address = c.address;
    dialogs_.cost = c.cost;
    page.OnControlEvent(IDC_AS_ADD, ControlEvent::kClicked);
    EXPECT_EQ(dialogs_.seen_address, "") << "Add starts empty";
    ASSERT_EQ(page.rows().size(), 3u) << c.label;
    EXPECT_EQ(page.rows()[2], (std::pair<std::string, std::string>{c.want_address, c.want_cost})) << c.label;

    // A fresh page: beside the row just added, the same change would be a duplicate (refused).
    AddressSpacePageLogic& changed = Page();
    SelectRow(0);
    changed.OnControlEvent(IDC_AS_LIST, ControlEvent::kDoubleClicked);
    EXPECT_EQ(dialogs_.seen_address, "*");
    EXPECT_EQ(dialogs_.seen_cost, "1");
    EXPECT_EQ(changed.rows()[0], (std::pair<std::string, std::string>{c.want_address, c.want_cost})) << c.label;
  }
}

// The directory keeps each address and cost once: a row the list holds already is refused with a word,
// whether it is added or another row is changed into it; the same address at another cost is a row.
TEST_F(AddressSpacePageTest, ARowTheListHoldsIsRefusedWithAWord) {
  using Rows = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* label;
    int select;  // -1: Add; otherwise the row changed
    const char *address, *cost;
    Rows want;
  } cases[] = {
      {"added again", -1, "555*", "05", {{"*", "1"}, {"555*", "5"}}},
      {"changed into the other", 0, "555*", "5", {{"*", "1"}, {"555*", "5"}}},
      {"changed into itself", 1, "555*", "5", {{"*", "1"}, {"555*", "5"}}},
      {"another cost", -1, "555*", "6", {{"*", "1"}, {"555*", "5"}, {"555*", "6"}}},
  };
  for (const Case& c : cases) {
    AddressSpacePageLogic& page = Page();
    prompter_.boxes.clear();
    dialogs_.address = c.address;
    dialogs_.cost = c.cost;
    if (c.select < 0) {
      page.OnControlEvent(IDC_AS_ADD, ControlEvent::kClicked);
    } else {
      SelectRow(c.select);
      page.OnControlEvent(IDC_AS_LIST, ControlEvent::kDoubleClicked);
    }
    EXPECT_EQ(page.rows(), c.want) << c.label;
    const bool refused = c.want.size() == 2 && c.select != 1;
    ASSERT_EQ(prompter_.boxes.size(), refused ? 1u : 0u) << c.label;
    if (refused) EXPECT_EQ(prompter_.boxes[0].text, "The address 555* with cost 5 is already in the address space.");
  }
}

TEST_F(AddressSpacePageTest, CancelAndMissingSelectionChangeNothing) {
  AddressSpacePageLogic& page = Page();
  dialogs_.ok = false;
  page.OnControlEvent(IDC_AS_ADD, ControlEvent::kClicked);
  SelectRow(1);
  page.OnControlEvent(IDC_AS_LIST, ControlEvent::kDoubleClicked);
  EXPECT_EQ(page.rows().size(), 2u);
  EXPECT_EQ(page.rows()[1].first, "555*");
  SelectRow(-1);
  page.OnControlEvent(IDC_AS_REMOVE, ControlEvent::kClicked);
  page.OnControlEvent(IDC_AS_LIST, ControlEvent::kDoubleClicked);
  EXPECT_EQ(dialogs_.runs, 2);
  EXPECT_TRUE(prompter_.boxes.empty()) << "Remove without a selection asks nothing";
  EXPECT_EQ(changes_, 0);
}

TEST_F(AddressSpacePageTest, RemoveAsksAndRemovingEveryRowAppliesEmptyLists) {
  AddressSpacePageLogic& page = Page();
  prompter_.answers = {IDNO, IDYES, IDYES};
  SelectRow(0);
  page.OnControlEvent(IDC_AS_REMOVE, ControlEvent::kClicked);
  EXPECT_EQ(page.rows().size(), 2u);
  page.OnControlEvent(IDC_AS_REMOVE, ControlEvent::kClicked);
  SelectRow(0);
  page.OnControlEvent(IDC_AS_REMOVE, ControlEvent::kClicked);
  EXPECT_TRUE(page.rows().empty());
  ASSERT_EQ(prompter_.boxes.size(), 3u);
  EXPECT_EQ(prompter_.boxes[0].caption, "Quorvane/ex Administration");
  EXPECT_EQ(prompter_.boxes[0].text, "Are you sure you want to remove the selected addressing entry?");
  EXPECT_EQ(prompter_.boxes[0].style, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(changes_, 2);
  page.Apply();
  EXPECT_TRUE(addresses_.empty());
  EXPECT_TRUE(costs_.empty());
}

TEST_F(AddressSpacePageTest, ApplySetsTypeRowsAndScope) {
  AddressSpacePageLogic& page = Page();
  page.controls().SetText(IDC_AS_TYPE, FilterAddressType("sms:x"));
  page.OnControlEvent(IDC_AS_TYPE, ControlEvent::kTextChanged);
  page.controls().SetChecked(IDC_AS_ORGANIZATION, false);
  page.controls().SetChecked(IDC_AS_ROUTINGGROUP, true);
  page.OnControlEvent(IDC_AS_ROUTINGGROUP, ControlEvent::kClicked);
  dialogs_.address = "212*";
  dialogs_.cost = "7";
  page.OnControlEvent(IDC_AS_ADD, ControlEvent::kClicked);
  EXPECT_EQ(changes_, 3);
  page.Apply();
  EXPECT_EQ(type_, "SMSX");
  EXPECT_EQ(addresses_, (std::vector<std::string>{"*", "555*", "212*"}));
  EXPECT_EQ(costs_, (std::vector<int32_t>{1, 5, 7}));
  EXPECT_EQ(scope_, 1) << "the page sets the scope; the node writes \"Local:\"";
}

}  // namespace
}  // namespace qvnxadmin

namespace qvnxadmin {
namespace {

// Two rows are one routingList value when the directory compares them so: letters without regard to
// case (the accented ones of Windows-1252 too), a run of blanks as one, blanks at either end not counted.
TEST(SameRoutingRow, ComparesAsTheDirectoryDoes) {
  const struct {
    const char* a;
    const char* b;
    const char* cost_b;
    bool same;
  } cases[] = {
      {"A B", "A  B", "1", true},
      {"A B", " a b ", "1", true},
      {"\xC9TE", "\xE9te", "1", true},  // Windows-1252 E acute, upper and lower
      {"A B", "AB", "1", false},
      {"A B", "A B", "2", false},
      {"555*", "555?", "1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameRoutingRow({c.a, "1"}, {c.b, c.cost_b}), c.same) << c.a << " | " << c.b;
  }
}

}  // namespace
}  // namespace qvnxadmin
