// The Logging page: enable rules, the sample file name, browsing, number exchange and apply into
// exactly the logging lines of the ConnectorConfig.

#include "QVNXAdmin/pages/logging_page_logic.h"

#include <gtest/gtest.h>

#include "QVNXAdmin/pages/tests/page_test_support.h"
#include "platform/base/strings.h"
#include "platform/console/mmc.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/share/shares.h"
#include "tests/support/temp_root.h"

namespace qvnxadmin {
namespace {

using testing::ChangedLines;
using testing::ReadBack;
using testing::ScriptedBrowser;

class LoggingPageTest : public ::testing::Test {
 protected:
  // Builds a fresh page from the present config_ and replaces the one before, so references from
  // an earlier call dangle. An empty name means this computer. changes_ is not reset and keeps
  // counting across pages.
  LoggingPageLogic& Page(const std::string& computer = "") {
    page_ = std::make_unique<LoggingPageLogic>(config_, computer.empty() ? qvnx::share::LocalServerName() : computer,
                                               browser_, [this] { ++changes_; });
    page_->Init();
    return *page_;
  }
  void Click(int id, bool checked) {
    // The state is set before the event is sent, because a handler that reads the control must
    // find the new value. Choose and Type keep the same order.
    page_->controls().SetChecked(id, checked);
    page_->OnControlEvent(id, ControlEvent::kClicked);
  }
  void Choose(int id, int item) {
    page_->controls().Select(id, item);
    page_->OnControlEvent(id, ControlEvent::kSelChanged);
  }
  void Type(int id, const std::string& text) {
    page_->controls().SetText(id, text);
    page_->OnControlEvent(id, ControlEvent::kTextChanged);
  }
  // Sets both radio buttons by hand, as no widget is there to clear the other one; 0 means
  // separate files, 1 combined.
  void ChooseStyle(int style) {
    page_->controls().SetChecked(IDC_LOG_SEPARATE, style == 0);
    page_->controls().SetChecked(IDC_LOG_COMBINED, style == 1);
    page_->OnControlEvent(style == 0 ? IDC_LOG_SEPARATE : IDC_LOG_COMBINED, ControlEvent::kClicked);
  }

  qvnx::testing::TempRoot root_;
  qvnx::console::ScriptedPrompter prompter_;
  config::ConnectorConfig config_ = config::DefaultConnectorConfig("/var/qvnx");
  ScriptedBrowser browser_;
  // Declared after config_ and browser_, so it is destroyed before the objects it works on.
  std::unique_ptr<LoggingPageLogic> page_;
  int changes_ = 0;
};

// Each case starts from the same configuration, since nothing here calls Apply.
TEST_F(LoggingPageTest, EnableRulesAndSampleNameFollowTheChoices) {
  struct Case {
    const char* label;
    bool enable;
    int style;
    bool new_file;
    // The item in the interval list: 0 daily, 1 weekly, 2 monthly.
    int interval;
    // The new file box needs logging on and the combined style; the interval group needs the new
    // file box checked as well.
    bool new_file_enabled, interval_enabled;
    const char* sample;
  } cases[] = {
      {"separate files", true, 0, true, 1, false, false, "QVNXRecipientDisplayName.log"},
      {"combined, no new file", true, 1, false, 0, true, false, "QVNX.log"},
      {"combined daily", true, 1, true, 0, true, true, "QVNXDyyyymmdd.log"},
      {"combined weekly", true, 1, true, 1, true, true, "QVNXWyyyyww.log"},
      {"combined monthly", true, 1, true, 2, true, true, "QVNXMyyyymm.log"},
      {"logging off", false, 1, true, 2, false, false, "QVNXMyyyymm.log"},
  };
  for (const Case& c : cases) {
    LoggingPageLogic& page = Page();
    Click(IDC_LOG_ENABLE, c.enable);
    ChooseStyle(c.style);
    Click(IDC_LOG_NEWFILE, c.new_file);
    Choose(IDC_LOG_INTERVAL, c.interval);
    const auto& k = page.controls();
    // These controls follow the enable box alone, whatever the style.
    for (int id : {IDC_LOG_FORMAT, IDC_LOG_SEPARATE, IDC_LOG_COMBINED, IDC_LOG_LIMITSIZE, IDC_LOG_MAXSIZE,
                   IDC_LOG_DIRECTORY, IDC_LOG_BROWSE}) {
      EXPECT_EQ(k.Enabled(id), c.enable) << c.label << " control " << id;
    }
    EXPECT_EQ(k.Enabled(IDC_LOG_NEWFILE), c.new_file_enabled) << c.label;
    // In the separate files case the new file box is checked but disabled, and this group is
    // disabled with it.
    for (int id : {IDC_LOG_LIMITNUMBER, IDC_LOG_INTERVAL, IDC_LOG_MAXNUMBER}) {
      EXPECT_EQ(k.Enabled(id), c.interval_enabled) << c.label << " control " << id;
    }
    // Progress and SMTP logging do not depend on the enable box, so they stay enabled even in the
    // logging off case.
    for (int id : {IDC_LOG_PROGRESS, IDC_LOG_PROGRESSDIR, IDC_LOG_PROGRESSBROWSE, IDC_LOG_SMTP, IDC_LOG_SMTPDIR,
                   IDC_LOG_SMTPBROWSE}) {
      EXPECT_TRUE(k.Enabled(id)) << c.label << " control " << id;
    }
    // The sample follows the choices even when their controls are disabled: with logging off it
    // still shows the monthly name.
    EXPECT_EQ(k.Text(IDC_LOG_SAMPLE), c.sample) << c.label;
  }
}

TEST_F(LoggingPageTest, InitialisationMarksNothingAndShowsTheStoredValues) {
  config_.Style = 1;
  config_.NewFile = true;
  config_.Interval = 1;
  LoggingPageLogic& page = Page();
  EXPECT_EQ(changes_, 0);
  EXPECT_EQ(page.controls().Text(IDC_LOG_SAMPLE), "QVNXWyyyyww.log");
  EXPECT_EQ(page.controls().Text(IDC_LOG_DIRECTORY), "/var/qvnx");
  EXPECT_EQ(page.controls().Text(IDC_LOG_MAXSIZE), "100");
  // One real click must count, which shows that the zero above does not come from a callback that
  // is never called.
  Click(IDC_LOG_SMTP, true);
  EXPECT_EQ(changes_, 1);
}

// A stored value the page cannot show does not survive an Apply: 7, 3 and 9 all come back as -1,
// although the user touched nothing.
TEST_F(LoggingPageTest, ValuesOutsideTheListsShowNoSelectionAndApplyAsMinusOne) {
  config_.Format = 7;
  config_.Style = 3;
  config_.Interval = 9;
  config_.NewFile = true;
  LoggingPageLogic& page = Page();
  EXPECT_EQ(page.controls().Get(IDC_LOG_FORMAT).selection, -1);
  // Neither radio button is checked for style 3, and that is the state Apply turns into -1.
  EXPECT_FALSE(page.controls().Checked(IDC_LOG_SEPARATE) || page.controls().Checked(IDC_LOG_COMBINED));
  EXPECT_EQ(page.controls().Text(IDC_LOG_SAMPLE), "QVNXyymmdd.log") << "the template's text stays";
  page.Apply();
  EXPECT_EQ(config_.Format, -1);
  EXPECT_EQ(config_.Style, -1);
  EXPECT_EQ(config_.Interval, -1);
}

// An integer below 1 is accepted and raised to 1 on Apply, so "-3" is stored as 1. Blanks around
// the number are allowed, but an empty field or trailing letters, as in "12x", fail the check.
TEST_F(LoggingPageTest, NumberFieldsAreExchangedAsIntegersAndStoredAtLeastOne) {
  struct Case {
    const char* number;
    const char* size;
    bool valid;
    int32_t want_number, want_size;
  } cases[] = {
      {"0", "0", true, 1, 1},
      {"5", "2048", true, 5, 2048},
      {"-3", " 12 ", true, 1, 12},
      {"", "100", false, 0, 0},
      {"7", "12x", false, 0, 0},
  };
  for (const Case& c : cases) {
    // The Apply of the case before wrote into config_, so each case starts again from the
    // defaults.
    config_ = config::DefaultConnectorConfig("/var/qvnx");
    LoggingPageLogic& page = Page();
    // The prompter outlives the page and would still hold the box of an earlier invalid case.
    prompter_.boxes.clear();
    Type(IDC_LOG_MAXNUMBER, c.number);
    Type(IDC_LOG_MAXSIZE, c.size);
    EXPECT_TRUE(prompter_.boxes.empty()) << "typing reports nothing";
    ASSERT_EQ(page.Validate(), c.valid) << c.number << " / " << c.size;
    // One box is expected per failed check; the wanted numbers of these cases are placeholders, as
    // Apply is not reached.
    if (!c.valid) {
      ASSERT_EQ(prompter_.boxes.size(), 1u);
      EXPECT_EQ(prompter_.boxes[0].text, "Please enter an integer.");
      continue;
    }
    page.Apply();
    EXPECT_EQ(config_.MaximumNumber, c.want_number) << c.number;
    EXPECT_EQ(config_.MaximumSize, c.want_size) << c.size;
  }
}

TEST_F(LoggingPageTest, BrowseOnlyOnTheConnectorsOwnComputer) {
  // Another computer: refused with the box, nothing browsed.
  Page("othersrv");
  page_->OnControlEvent(IDC_LOG_BROWSE, ControlEvent::kClicked);
  ASSERT_EQ(prompter_.boxes.size(), 1u);
  EXPECT_EQ(prompter_.boxes[0].caption, "Browse Error");
  EXPECT_EQ(prompter_.boxes[0].text,
            "Unable to browse folders on othersrv when administering the connector from a remote location.  You "
            "may either manually enter a valid directory on othersrv, or run administration directly on "
            "othersrv.");
  EXPECT_EQ(prompter_.boxes[0].style, MB_OK | MB_ICONEXCLAMATION);
  // The refusal comes before the folder dialog, so the browser was not asked for anything.
  EXPECT_TRUE(browser_.titles.empty());

  // This computer, named in another letter case: cancel changes nothing, a pick fills the field.
  Page(qvnx::base::ToUpper(qvnx::share::LocalServerName()));
  page_->OnControlEvent(IDC_LOG_SMTPBROWSE, ControlEvent::kClicked);
  // Still zero after two pages: neither the refusal nor the cancelled dialog counts as a change.
  EXPECT_EQ(changes_, 0);
  EXPECT_EQ(page_->controls().Text(IDC_LOG_SMTPDIR), "/var/qvnx");
  browser_.answer = "/srv/smtp-logs";
  page_->OnControlEvent(IDC_LOG_SMTPBROWSE, ControlEvent::kClicked);
  EXPECT_EQ(page_->controls().Text(IDC_LOG_SMTPDIR), "/srv/smtp-logs");
  EXPECT_EQ(changes_, 1);
  // The scripted answer stays until it is replaced, so each button gets its own path; a mix-up of
  // the three fields would show after Apply.
  browser_.answer = "/srv/progress";
  page_->OnControlEvent(IDC_LOG_PROGRESSBROWSE, ControlEvent::kClicked);
  browser_.answer = "/srv/logs";
  page_->OnControlEvent(IDC_LOG_BROWSE, ControlEvent::kClicked);
  // The SMTP title appears twice, because the cancelled request was recorded too.
  EXPECT_EQ(browser_.titles,
            (std::vector<std::string>{"Select a folder where the SMTP log file will be saved:",
                                      "Select a folder where the SMTP log file will be saved:",
                                      "Select a folder where the progress log files will be saved:",
                                      "Select a folder where the log files will be saved:"}));
  page_->Apply();
  EXPECT_EQ(config_.Directory, "/srv/logs");
  EXPECT_EQ(config_.ProgressLoggingDirectory, "/srv/progress");
  EXPECT_EQ(config_.SMTPLoggingDirectory, "/srv/smtp-logs");
}

TEST_F(LoggingPageTest, ApplyWritesExactlyTheLoggingLinesAndTheServiceReadsThem) {
  // Copied first, because Apply writes into config_ itself.
  const config::ConnectorConfig before = config_;
  LoggingPageLogic& page = Page();
  Click(IDC_LOG_ENABLE, false);  // disabled controls keep and supply their values
  Choose(IDC_LOG_FORMAT, 1);
  ChooseStyle(1);
  Click(IDC_LOG_NEWFILE, true);
  Choose(IDC_LOG_INTERVAL, 2);
  Click(IDC_LOG_LIMITNUMBER, true);
  Type(IDC_LOG_MAXNUMBER, "4");
  Click(IDC_LOG_LIMITSIZE, true);
  Type(IDC_LOG_MAXSIZE, "512");
  Type(IDC_LOG_DIRECTORY, "/srv/log");
  Click(IDC_LOG_PROGRESS, true);
  Type(IDC_LOG_PROGRESSDIR, "/srv/progress");
  Click(IDC_LOG_SMTP, true);
  Type(IDC_LOG_SMTPDIR, "/srv/smtp");
  // Same order as in use: the number fields are checked before Apply stores them.
  ASSERT_TRUE(page.Validate());
  page.Apply();

  // Comparing the exact set catches both a logging line that was missed and any other line that
  // was changed by mistake.
  EXPECT_EQ(ChangedLines(before, config_), (std::set<int>{13, 14, 15, 16, 17, 18, 20, 21, 22, 27, 28, 37, 38}));
  // The values are checked on a configuration read back from config_, not on the object the page
  // wrote.
  config::ConnectorConfig read = ReadBack(config_);
  EXPECT_FALSE(read.Enable);
  EXPECT_EQ(read.Format, 1);
  EXPECT_EQ(read.Style, 1);
  EXPECT_TRUE(read.NewFile);
  EXPECT_EQ(read.Interval, 2);
  EXPECT_TRUE(read.LimitNumber);
  EXPECT_EQ(read.MaximumNumber, 4);
  EXPECT_TRUE(read.LimitSize);
  EXPECT_EQ(read.MaximumSize, 512);
  EXPECT_EQ(read.Directory, "/srv/log");
  EXPECT_TRUE(read.ProgressLogging);
  EXPECT_EQ(read.ProgressLoggingDirectory, "/srv/progress");
  EXPECT_TRUE(read.SMTPLogging);
  EXPECT_EQ(read.SMTPLoggingDirectory, "/srv/smtp");
}

}  // namespace
}  // namespace qvnxadmin
