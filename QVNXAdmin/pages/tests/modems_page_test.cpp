// The Modems page: loading the configured modems, editing them through the dialog, and applying into
// exactly the modem lines of the ConnectorConfig.

#include "QVNXAdmin/pages/modems_page_logic.h"

#include <gtest/gtest.h>

#include "QVNXAdmin/pages/tests/page_test_support.h"
#include "platform/base/win32_error.h"
#include "platform/console/mmc.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/share/share_file.h"
#include "platform/share/shares.h"
#include "tests/support/temp_root.h"

namespace qvnxadmin {
namespace {

using testing::ChangedLines;
using testing::ReadBack;
using testing::ScriptedModemDialog;

// Runs the page logic against a config held by the test, with scripted dialogs and a counter for
// change notices. The page is declared after the config and the dialogs it is given, so it is
// destroyed before them.
class ModemsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::path program = root_.path() / "program";
    std::filesystem::create_directories(program);
    ASSERT_EQ(qvnx::share::AddShare("QuorvaneEX", program), ERROR_SUCCESS);
    local_ = qvnx::share::LocalServerName();
    // Offers Hayes and USR, while the configured modems below have types A and B. A modem whose
    // type is not in the file is thus the normal case in these tests.
    ASSERT_EQ(qvnx::share::ReplaceShareFile(ModemsDatPath(local_), "Hayes,ATZ\r\nUSR,AT&F\r\n"), ERROR_SUCCESS);
    config_ = config::DefaultConnectorConfig("/p");
    config_.ModemTypeList = "A~B";
    config_.PortList = "COM1~COM2";
    config_.InitStringList = "ATZ~AT&F";
    config_.DialingPrefix = "9";
    config_.AreaCode = "555";
  }
  // Init loads the lists from the config, so a test must edit config_ before calling this. A
  // second call would replace the page, leaving earlier references to it dangling.
  ModemsPageLogic& Page() {
    page_ = std::make_unique<ModemsPageLogic>(config_, local_, dialogs_, [this] { ++changes_; });
    page_->Init();
    return *page_;
  }
  std::vector<std::string> Lines() { return page_->controls().Get(IDC_MODEMS_LIST).items; }
  // Sets the row and then reports it, as a user's click would; the buttons are enabled in response
  // to the event.
  void SelectLine(int line) {
    page_->controls().Select(IDC_MODEMS_LIST, line);
    page_->OnControlEvent(IDC_MODEMS_LIST, ControlEvent::kSelChanged);
  }

  qvnx::testing::TempRoot root_;
  qvnx::console::ScriptedPrompter prompter_;
  std::string local_;
  config::ConnectorConfig config_;
  ScriptedModemDialog dialogs_;
  std::unique_ptr<ModemsPageLogic> page_;
  int changes_ = 0;
};

TEST_F(ModemsPageTest, LoadsTheListsAndEnablesButtonsBySelection) {
  ModemsPageLogic& page = Page();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"COM1: A", "COM2: B"}));
  EXPECT_EQ(page.controls().Text(IDC_MODEMS_PREFIX), "9");
  EXPECT_EQ(page.controls().Text(IDC_MODEMS_AREACODE), "555");
  for (int id : {IDC_MODEMS_REMOVE, IDC_MODEMS_UP, IDC_MODEMS_DOWN}) EXPECT_FALSE(page.controls().Enabled(id)) << id;
  SelectLine(1);
  for (int id : {IDC_MODEMS_REMOVE, IDC_MODEMS_UP, IDC_MODEMS_DOWN}) EXPECT_TRUE(page.controls().Enabled(id)) << id;
  // Neither loading nor selecting may count as an edit.
  EXPECT_EQ(changes_, 0);
}

TEST_F(ModemsPageTest, AddChangeMoveAndRemove) {
  ModemsPageLogic& page = Page();
  // Add, cancelled: nothing stays.
  page.OnControlEvent(IDC_MODEMS_ADD, ControlEvent::kClicked);
  // No script is set yet, so the dialog runner returns false, which is the same as Cancel.
  EXPECT_EQ(Lines().size(), 2u);
  // The records are checked as well as the lines: an entry made for the cancelled dialog must not
  // linger where Apply would write it out.
  EXPECT_EQ(page.modems().size(), 2u);
  EXPECT_EQ(changes_, 0);

  // Add, OK with USR on COM3.
  dialogs_.script = [](ModemDialogLogic& d) {
    // Row 1 is USR, as the types are sorted Hayes, USR.
    d.controls().Select(IDC_MODEM_TYPE, 1);
    d.OnControlEvent(IDC_MODEM_TYPE, ControlEvent::kSelChanged);
    // Set by text because the row of COM3 depends on which ports the other modems hold.
    d.controls().SetText(IDC_MODEM_PORT, "COM3");
    d.OnControlEvent(IDC_MODEM_PORT, ControlEvent::kSelChanged);
    return d.controls().Enabled(IDC_MODEM_OK);
  };
  page.OnControlEvent(IDC_MODEMS_ADD, ControlEvent::kClicked);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"COM1: A", "COM2: B", "COM3: USR"}));
  EXPECT_EQ(changes_, 1);

  // Up on the first line: no move, but marked changed; the modem stays selected.
  SelectLine(0);
  page.OnControlEvent(IDC_MODEMS_UP, ControlEvent::kClicked);
  EXPECT_EQ(Lines()[0], "COM1: A");
  EXPECT_EQ(changes_, 2);
  page.OnControlEvent(IDC_MODEMS_DOWN, ControlEvent::kClicked);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"COM2: B", "COM1: A", "COM3: USR"}));
  // The selection follows modem A from row 0 to row 1, so the double click below opens A and not
  // the modem that took its place.
  EXPECT_EQ(page.controls().Get(IDC_MODEMS_LIST).selection, 1);

  // Change by double click: the dialog shows the modem's own values.
  dialogs_.script = [](ModemDialogLogic& d) {
    EXPECT_EQ(d.controls().Text(IDC_MODEM_PORT), "COM1");
    EXPECT_EQ(d.controls().Text(IDC_MODEM_INIT), "ATZ");
    EXPECT_FALSE(d.controls().Enabled(IDC_MODEM_OK)) << "type A is not in Modems.dat";
    d.controls().SetText(IDC_MODEM_TYPE, "Hayes");
    d.OnControlEvent(IDC_MODEM_TYPE, ControlEvent::kSelChanged);
    d.controls().SetText(IDC_MODEM_PORT, "NONE");
    d.OnControlEvent(IDC_MODEM_PORT, ControlEvent::kSelChanged);
    // Must come after the type event: choosing Hayes fills in its own init string and would
    // overwrite this one.
    d.controls().SetText(IDC_MODEM_INIT, "ATX");
    return true;
  };
  page.OnControlEvent(IDC_MODEMS_LIST, ControlEvent::kDoubleClicked);
  EXPECT_EQ(Lines()[1], "NONE: Hayes");

  // Remove asks first; No keeps the modem, Yes removes it and leaves nothing selected.
  prompter_.answers = {IDNO, IDYES};
  page.OnControlEvent(IDC_MODEMS_REMOVE, ControlEvent::kClicked);
  EXPECT_EQ(Lines().size(), 3u);
  page.OnControlEvent(IDC_MODEMS_REMOVE, ControlEvent::kClicked);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"COM2: B", "COM3: USR"}));
  ASSERT_EQ(prompter_.boxes.size(), 2u);
  EXPECT_EQ(prompter_.boxes[0].caption, "Delete Modem");
  EXPECT_EQ(prompter_.boxes[0].text, "Are you sure you want to delete the selected modem?");
  EXPECT_EQ(prompter_.boxes[0].style, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(page.controls().Get(IDC_MODEMS_LIST).selection, -1);
  EXPECT_FALSE(page.controls().Enabled(IDC_MODEMS_REMOVE));

  // Without a selection the buttons and the double click do nothing.
  int runs = dialogs_.runs, changes = changes_;
  page.OnControlEvent(IDC_MODEMS_LIST, ControlEvent::kDoubleClicked);
  page.OnControlEvent(IDC_MODEMS_UP, ControlEvent::kClicked);
  EXPECT_EQ(dialogs_.runs, runs);
  EXPECT_EQ(changes_, changes);
}

TEST_F(ModemsPageTest, ApplyWritesExactlyTheModemLinesAndTheServiceReadsThem) {
  // Apply writes into config_ itself, so the state to compare with must be copied beforehand.
  const config::ConnectorConfig before = config_;
  ModemsPageLogic& page = Page();
  SelectLine(1);
  page.OnControlEvent(IDC_MODEMS_UP, ControlEvent::kClicked);
  page.controls().SetText(IDC_MODEMS_PREFIX, "8");
  page.OnControlEvent(IDC_MODEMS_PREFIX, ControlEvent::kTextChanged);
  // No event is sent for this field, yet "212" is expected in the config: Apply takes the texts
  // from the controls, not from what the events reported.
  page.controls().SetText(IDC_MODEMS_AREACODE, "212");
  page.Apply();

  // Line numbers count from 0. Moving B up alters the type, port and init string lists, and the
  // prefix and area code account for the other two lines. Any further number would mean that the
  // page touched a setting belonging to another page.
  EXPECT_EQ(ChangedLines(before, config_), (std::set<int>{8, 9, 10, 11, 12}));
  config::ConnectorConfig read = ReadBack(config_);
  // One move has to reorder the three lists together. If one stayed behind, COM2 would be paired
  // with the other modem's type or init string.
  EXPECT_EQ(read.ModemTypeList, "B~A");
  EXPECT_EQ(read.PortList, "COM2~COM1");
  EXPECT_EQ(read.InitStringList, "AT&F~ATZ");
  EXPECT_EQ(read.DialingPrefix, "8");
  EXPECT_EQ(read.AreaCode, "212");
}

TEST_F(ModemsPageTest, AnUnchangedPageWritesTheSameLines) {
  // The trailing "~" keeps the type list at two parts, matching the two ports. Dropping the empty
  // part would leave one type against two ports and so change what is stored.
  config_.ModemTypeList = "A~";  // a modem without a type survives a load and an apply
  const config::ConnectorConfig before = config_;
  Page().Apply();
  EXPECT_TRUE(ChangedLines(before, config_).empty());
}

}  // namespace
}  // namespace qvnxadmin
