// The Notification and Reminders pages: what they show, what marks them changed, the typing limits,
// the scan interval's range, the password's protected storage, and apply into exactly their lines.

#include <gtest/gtest.h>

#include "QVNXAdmin/pages/notification_page_logic.h"
#include "QVNXAdmin/pages/reminders_page_logic.h"
#include "QVNXAdmin/pages/tests/page_test_support.h"
#include "common/config/reminder_password.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "tests/support/temp_root.h"

namespace qvnxadmin {
namespace {

using testing::ChangedLines;
using testing::ReadBack;
using testing::StoredLines;

// The filter takes the text before and after a keystroke and returns one or the other, never a
// shortened version. A line break of either kind becomes one blank, so "\r\n" does not give two.
// Text over 125 characters passes only when it is shorter than before: from 200 characters, 199 is
// accepted, while 201 falls back to the 200.
TEST(NotificationPage, TypingKeepsTextsOnOneLineAndWithinTheLimit) {
  struct Case {
    const char* label;
    std::string before, typed, want;
  } cases[] = {
      {"plain typing", "ab", "abc", "abc"},
      {"line breaks become blanks", "", "one\r\ntwo\nthree\rfour", "one two three four"},
      {"at the limit", std::string(124, 'x'), std::string(125, 'x'), std::string(125, 'x')},
      {"over the limit refused", std::string(125, 'x'), std::string(126, 'x'), std::string(125, 'x')},
      {"a long stored text can be shortened", std::string(200, 'x'), std::string(199, 'x'), std::string(199, 'x')},
      {"but not lengthened", std::string(200, 'x'), std::string(201, 'x'), std::string(200, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(LimitTypedText(c.before, c.typed, kNdrTypedLimit), c.want) << c.label;
}

TEST(NotificationPage, ShowsEditsAndAppliesExactlyItsLines) {
  config::ConnectorConfig config = config::DefaultConnectorConfig("/p");
  config.NdrText = std::string(150, 'n');  // longer than can be typed: shown whole
  // Taken after the long text is set, so that the text counts as the starting state and not as a
  // change made by the page.
  const config::ConnectorConfig before = config;
  int changes = 0;
  NotificationPageLogic page(config, "srv", [&] { ++changes; });
  page.Init();
  EXPECT_EQ(page.controls().Text(IDC_NDR_TEXT), std::string(150, 'n'));
  EXPECT_EQ(page.controls().Text(IDC_NDR_INVALID), config::kDefaultInvalidAddressNdrText);
  EXPECT_TRUE(page.controls().Checked(IDC_NDR_SEND));
  EXPECT_EQ(changes, 0);

  page.controls().SetChecked(IDC_NDR_SEND, false);
  page.OnControlEvent(IDC_NDR_SEND, ControlEvent::kClicked);
  // Switching the report off must not lock its texts, which can still be edited and are kept for
  // when it is switched on again.
  EXPECT_TRUE(page.controls().Enabled(IDC_NDR_TEXT) && page.controls().Enabled(IDC_NDR_INVALID));
  // The test filters the text itself, as the widget would before setting it. The field still holds
  // 150 characters, but the new text is shorter than the limit and passes, with its line break
  // turned into one blank.
  page.controls().SetText(IDC_NDR_TEXT, page.FilterTyped(IDC_NDR_TEXT, "Paging failed;\r\ncall the desk"));
  page.OnControlEvent(IDC_NDR_TEXT, ControlEvent::kTextChanged);
  EXPECT_EQ(changes, 2);
  page.Apply();

  // Two lines for two edits. The invalid-address text was not touched, so its line must stay the
  // same.
  EXPECT_EQ(ChangedLines(before, config), (std::set<int>{29, 30}));
  config::ConnectorConfig read = ReadBack(config);
  EXPECT_EQ(read.NdrText, "Paging failed; call the desk");
  EXPECT_FALSE(read.SendNdrOnFailure);
  EXPECT_EQ(read.InvalidAddressNdrText, config::kDefaultInvalidAddressNdrText) << "kept while sending is off";
}

class RemindersPageTest : public ::testing::Test {
 protected:
  qvnx::testing::TempRoot root_;  // the key of the protected password lives under the root
  qvnx::console::ScriptedPrompter prompter_;
  config::ConnectorConfig config_ = config::DefaultConnectorConfig("/p");
  int changes_ = 0;
};

TEST_F(RemindersPageTest, ScanIntervalIsStoredBetweenOneAnd999WhileTheFieldKeepsWhatWasTyped) {
  struct Case {
    const char* typed;
    bool valid;
    int32_t want;
  } cases[] = {
      {"0", true, 1}, {"1", true, 1}, {"999", true, 999}, {"1000", true, 999}, {"5000", true, 999},
      {"-4", true, 1}, {"", false, 0}, {"ten", false, 0},
  };
  // Each case builds a new page on the same config, so a value stored by one case is the starting
  // value of the next. The typed text is set explicitly, which keeps the cases independent.
  for (const Case& c : cases) {
    RemindersPageLogic page(config_, "srv", [this] { ++changes_; });
    page.controls().SetText(IDC_REM_INTERVAL, c.typed);
    page.OnControlEvent(IDC_REM_INTERVAL, ControlEvent::kTextChanged);
    // A number out of range is valid input and is clamped on Apply: "5000" is stored as 999 and
    // "-4" as 1. Validation fails just for text that is no number, and then Apply must not be
    // called.
    ASSERT_EQ(page.Validate(), c.valid) << c.typed;
    if (!c.valid) continue;
    page.Apply();
    EXPECT_EQ(config_.RemindersScanInterval, c.want) << c.typed;
    // The clamped number is not written back to the field, so "1000" stays visible although 999 is
    // stored.
    EXPECT_EQ(page.controls().Text(IDC_REM_INTERVAL), c.typed);
    // A fresh page shows its values right after construction, without a separate Init call.
    EXPECT_EQ(RemindersPageLogic(config_, "srv", nullptr).controls().Text(IDC_REM_INTERVAL),
              std::to_string(c.want))
        << "the next sheet shows the stored value";
  }
}

TEST_F(RemindersPageTest, ApplyWritesExactlyItsLinesWithThePasswordProtected) {
  const config::ConnectorConfig before = config_;
  RemindersPageLogic page(config_, "srv", [this] { ++changes_; });
  EXPECT_EQ(page.controls().Text(IDC_REM_TEMPLATE), config::kDefaultReminderTemplate);
  struct Edit {
    int id;
    const char* text;
  } edits[] = {{IDC_REM_ACCOUNT, "CORP\\reminders"}, {IDC_REM_PASSWORD, "s3cret!"}, {IDC_REM_INTERVAL, "15"},
               {IDC_REM_TEMPLATE, "%H:%M %s"}};
  // Four text edits with one notice each, plus the checkbox below, make the five changes expected.
  for (const Edit& e : edits) {
    page.controls().SetText(e.id, e.text);
    page.OnControlEvent(e.id, ControlEvent::kTextChanged);
  }
  page.controls().SetChecked(IDC_REM_ENABLE, true);
  page.OnControlEvent(IDC_REM_ENABLE, ControlEvent::kClicked);
  EXPECT_EQ(changes_, 5);
  // Validation comes before Apply, in the same order in which the sheet asks a page to close and
  // then to save.
  ASSERT_TRUE(page.Validate());
  page.Apply();

  EXPECT_EQ(ChangedLines(before, config_), (std::set<int>{32, 33, 34, 35, 36}));
  std::vector<std::string> stored = StoredLines(config_);
  EXPECT_TRUE(config::IsProtectedPassword(stored[34])) << "the password is never stored in plain text";
  EXPECT_EQ(stored[34].find("s3cret"), std::string::npos);
  // Reading back must undo the protection: the config holds the plain password again while the
  // stored line does not.
  config::ConnectorConfig read = ReadBack(config_);
  EXPECT_TRUE(read.RemindersEnabled);
  EXPECT_EQ(read.RemindersAccount, "CORP\\reminders");
  EXPECT_EQ(read.RemindersPassword, "s3cret!");
  EXPECT_EQ(read.RemindersScanInterval, 15);
  EXPECT_EQ(read.ReminderTemplate, "%H:%M %s");
}

TEST_F(RemindersPageTest, APasswordThisComputerCannotReadIsKeptUnlessANewOneIsTyped) {
  // A protected password that cannot be opened is kept apart from the normal password field. The
  // page has no text to show for it, so the field is empty, and that emptiness must not be taken
  // for a wish to clear the password.
  config_.RemindersPasswordUnreadable = "{QVNX-AES-GCM}c29tZXRoaW5nIGVsc2U=";
  {
    // No change callback is given although events follow, so the page has to cope with having
    // nobody to notify.
    RemindersPageLogic page(config_, "srv", nullptr);
    EXPECT_EQ(page.controls().Text(IDC_REM_PASSWORD), "");
    page.controls().SetText(IDC_REM_ACCOUNT, "svc");
    page.OnControlEvent(IDC_REM_ACCOUNT, ControlEvent::kTextChanged);
    page.Apply();
    EXPECT_EQ(StoredLines(config_)[34], "{QVNX-AES-GCM}c29tZXRoaW5nIGVsc2U=");
  }
  RemindersPageLogic page(config_, "srv", nullptr);
  // Typing a password replaces the unreadable one, and from then on the stored line can be opened
  // here.
  page.controls().SetText(IDC_REM_PASSWORD, "new");
  page.OnControlEvent(IDC_REM_PASSWORD, ControlEvent::kTextChanged);
  page.Apply();
  EXPECT_EQ(ReadBack(config_).RemindersPassword, "new");
}

TEST_F(RemindersPageTest, EmptyAccountAndPasswordAreStoredEmpty) {
  config_.RemindersAccount = "old";
  config_.RemindersPassword = "old";
  RemindersPageLogic page(config_, "srv", nullptr);
  page.controls().SetText(IDC_REM_ACCOUNT, "");
  // Here the password is cleared by the user, and the event says so, unlike the untouched empty
  // field in the test above.
  page.controls().SetText(IDC_REM_PASSWORD, "");
  page.OnControlEvent(IDC_REM_PASSWORD, ControlEvent::kTextChanged);
  page.Apply();
  std::vector<std::string> stored = StoredLines(config_);
  EXPECT_EQ(stored[33], "");
  // An empty password is stored as empty text, not as a protected form of nothing.
  EXPECT_EQ(stored[34], "");
}

}  // namespace
}  // namespace qvnxadmin
