// The connector's property sheet without widgets: the mechanics every page shares (apply order, the
// restart warning once per sheet, a save per applied page, Cancel turned into Close) and the General
// page's data exchange and apply.

#include <gtest/gtest.h>

#include <ctime>

#include "QVNXAdmin/pages/connector_page.h"
#include "QVNXAdmin/pages/page_general.h"
#include "QVNXAdmin/pages/page_list.h"
#include "QVNXAdmin/snapin_ids.h"
#include "common/config/export_time.h"
#include "QVNXConsole/core/property_sheet.h"
#include "platform/console/runtime/scripted_prompter.h"

namespace {

using namespace qvnxadmin;
using qvnx::console::PropertySheetModel;
using qvnx::console::ScriptedPrompter;

// Stands for the node that owns the sheet. Each page gets it through its context, and it has to
// come back as the argument of each save, which lets the tests count and identify saves without a
// real node.
constexpr MMC_COOKIE kNode = 77;

// A sheet of the seven pages over one node's settings, as the node builds it.
struct Sheet {
  // The pages write into this object when they are applied, so it is declared before `model` and
  // outlives it.
  GatewayConfig config;
  std::shared_ptr<SheetLink> link;  // the node makes one for each sheet
  std::vector<LPARAM> saves;
  ScriptedPrompter prompter;
  std::unique_ptr<PropertySheetModel> model;

  // Leaves the sheet closed, so that a test can change `config` first; the pages show what it
  // holds when Open runs. The defaults include the retry count "5" that later tests expect to find
  // unchanged.
  Sheet() {
    config.Config = config::DefaultConnectorConfig("C:\\Program Files\\QuorvaneEX");
    config.DisplayName = "Connector One";
  }
  // Builds a new model and a new link, while `config`, `saves` and `prompter` carry over from an
  // earlier sheet. The model comes first because the page context needs its notify handle, and
  // Start follows once the pages are added. The save callback may be made before the link, since
  // it reads the member when it runs.
  void Open() {
    // The node's save, which writes the change a changed page made.
    model = std::make_unique<PropertySheetModel>("Connector One", [this](LPARAM p) {
      saves.push_back(p);
      link->Saved(true, true);
    });
    link = std::make_shared<SheetLink>();
    const PageContext context{link, model->notify_handle(), kNode};
    for (PageFactory make : ConnectorPageFactories()) model->AddPage(make(context, config));
    model->Start();
  }
  // The cast is unchecked; it holds because the pages added in Open all come from
  // ConnectorPageFactories.
  ConnectorPage& Page(size_t i) { return static_cast<ConnectorPage&>(model->page(i)); }
  qvnx::console::ControlSet& General() { return model->page(0).controls(); }
  size_t Warnings() const {
    size_t n = 0;
    // The comparison yields 0 or 1, so other boxes, such as the one about the message body, are
    // not counted.
    for (const auto& box : prompter.boxes) n += box.text == kRestartWarning;
    return n;
  }
};

TEST(ConnectorSheet, PagesInSheetOrderWithTheirTemplatesAndHelpTopics) {
  Sheet s;
  s.Open();
  // The position in this table is the page index the other tests use, for example 0 for General
  // and 3 for Logging.
  const struct {
    const char* title;
    int dialog_template;
    const char* help;
  } want[] = {
      {"General", 160, "QuorvaneEX.chm::General Tab (Connector Properties).htm"},
      {"Service Providers", 12, "QuorvaneEX.chm::Service Providers Tab (Connector Properties).htm"},
      {"Modems", 10, "QuorvaneEX.chm::Modems Tab (Connector Properties).htm"},
      {"Logging", 13, "QuorvaneEX.chm::Logging Tab (Connector Properties).htm"},
      {"Notification", 167, "QuorvaneEX.chm::Notification_Tab_(Connector_Properties).htm"},
      {"Reminders", 168, "QuorvaneEX.chm::Reminders_Tab_(Connector_Properties).htm"},
      {"Address Space", 163, "QuorvaneEX.chm::Address Space Tab (Connector Properties).htm"},
  };
  // Fatal, because the loop below indexes the pages by this count.
  ASSERT_EQ(s.model->page_count(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(s.Page(i).Title(), want[i].title);
    EXPECT_EQ(s.Page(i).DialogTemplate(), want[i].dialog_template) << want[i].title;
    EXPECT_EQ(s.Page(i).HelpTopic(), want[i].help);
  }
}

TEST(ConnectorSheet, OkWithoutChangesSavesOncePerShownPageAndDoesNotWarn) {
  Sheet s;
  s.Open();
  ASSERT_TRUE(s.model->SetActive(2));
  ASSERT_TRUE(s.model->SetActive(5));
  EXPECT_TRUE(s.model->Ok());
  // Page 0 is shown from the start, and 2 and 5 were activated: three saves for seven pages,
  // because a page never shown is not applied.
  EXPECT_EQ(s.saves, (std::vector<LPARAM>{kNode, kNode, kNode}));
  EXPECT_EQ(s.Warnings(), 0u);
  EXPECT_TRUE(s.prompter.boxes.empty());
}

TEST(ConnectorSheet, RestartWarningOncePerSheetAcrossPagesAndApplies) {
  Sheet s;
  s.Open();
  s.Page(0).MarkChanged();
  ASSERT_TRUE(s.model->SetActive(3));
  s.Page(3).MarkChanged();
  ASSERT_TRUE(s.model->Apply());
  EXPECT_EQ(s.Warnings(), 1u) << "two changed pages, one warning";
  EXPECT_TRUE(s.link->NoticeShown());
  EXPECT_TRUE(s.model->cancel_is_close());
  EXPECT_FALSE(s.model->apply_enabled());
  // Pages 0 and 3 were shown, which gives two saves. OK later adds three more, for pages 0, 3 and
  // 6, and so reaches the five expected below.
  EXPECT_EQ(s.saves.size(), 2u);

  ASSERT_TRUE(s.model->SetActive(6));
  s.Page(6).MarkChanged();
  EXPECT_TRUE(s.model->Ok());
  EXPECT_EQ(s.Warnings(), 1u) << "no second warning in the same sheet";
  EXPECT_EQ(s.saves.size(), 5u) << "every shown page saves again";
  const auto& box = s.prompter.boxes.front();
  EXPECT_EQ(box.caption, "Quorvane/ex Administrator");
  EXPECT_EQ(box.style, MB_ICONEXCLAMATION | MB_OK);

  // Whether the warning was shown is remembered in the link, and Open makes a new one; the
  // prompter is kept, so the total becomes 2.
  s.Open();  // the next sheet of the node warns again
  s.Page(0).MarkChanged();
  EXPECT_TRUE(s.model->Ok());
  EXPECT_EQ(s.Warnings(), 2u);
}

TEST(ConnectorSheet, CancelStoresNothing) {
  Sheet s;
  s.Open();
  // The text changes in the control alone; without an apply it never reaches the configuration,
  // which keeps its "5".
  s.General().SetText(IDC_MAX_RETRIES, "9");
  s.Page(0).MarkChanged();
  s.model->Cancel();
  EXPECT_EQ(s.config.Config.RetryCounter, "5");
  EXPECT_TRUE(s.saves.empty());
  EXPECT_TRUE(s.prompter.boxes.empty());
}

TEST(GeneralPage, ShowsTheGeneralMembers) {
  Sheet s;
  s.config.Config.RetryCounter = "3";
  s.config.Config.MaxTextMessagesPerMessage = 4;
  s.config.Config.ServerName = "SRV1";
  s.config.Config.HeartbeatInterval = 15;
  s.Open();
  auto& c = s.General();
  EXPECT_EQ(c.Text(IDC_GENERAL_NAME), "Connector One");
  EXPECT_EQ(c.Text(IDC_MAX_RETRIES), "3");
  EXPECT_EQ(c.Text(IDC_MAX_TEXT_MESSAGES), "4");
  EXPECT_EQ(c.Text(IDC_MESSAGE_FORMAT), "From %f Sub:%s Msg:%m");
  EXPECT_EQ(c.Text(IDC_PRIMARY_SERVER), "SRV1");
  EXPECT_EQ(c.Text(IDC_HEARTBEAT), "15");
  EXPECT_FALSE(c.Checked(IDC_AUTO_EXPORT)) << "export off";
  EXPECT_EQ(c.Text(IDC_AUTO_EXPORT_TIME), "12:00AM") << "an export that is off shows midnight";

  Sheet t;
  // 19:05 is shown in twelve-hour form as "07:05PM".
  t.config.Config.AutoExportTime = config::MakeAutoExportTime(19, 5);
  t.Open();
  EXPECT_TRUE(t.General().Checked(IDC_AUTO_EXPORT));
  EXPECT_EQ(t.General().Text(IDC_AUTO_EXPORT_TIME), "07:05PM");
}

TEST(GeneralPage, ApplyReadsTheNumbersAsTheyAreTyped) {
  struct Row {
    const char* retries;
    const char* messages;
    const char* want_retries;
    // The leading number counts and the rest is dropped: " +12abc" gives 12. No digits or a
    // negative value give 0 retries, and a number too large stops at 2147483647. Messages have a
    // lower limit of 1, so "", "0" and "-8" all end as 1.
    int32_t want_messages;
  } rows[] = {
      {"", "", "0", 1},           {"007", "0", "7", 1},        {"-3", "-8", "0", 1},
      {" +12abc", "12x", "12", 12}, {"99999999999", "3", "2147483647", 3},
  };
  for (const Row& r : rows) {
    Sheet s;
    s.Open();
    s.General().SetText(IDC_MAX_RETRIES, r.retries);
    s.General().SetText(IDC_MAX_TEXT_MESSAGES, r.messages);
    ASSERT_TRUE(s.model->Apply()) << r.retries;
    EXPECT_EQ(s.config.Config.RetryCounter, r.want_retries) << r.retries;
    EXPECT_EQ(s.config.Config.MaxTextMessagesPerMessage, r.want_messages) << r.messages;
  }
}

TEST(GeneralPage, MessageFormatSetsTheIncludeFlagsAndWarnsWithoutTheBody) {
  struct Row {
    const char* format;
    bool from, subject, warned;
  } rows[] = {
      {"Sub:%S Msg:%M", false, true, false},
      {"%f only", true, false, true},
      {"%F %s %m", true, true, false},
      {"nothing", false, false, true},
  };
  for (const Row& r : rows) {
    Sheet s;
    s.Open();
    s.General().SetText(IDC_MESSAGE_FORMAT, r.format);
    ASSERT_TRUE(s.model->Apply()) << r.format;
    EXPECT_EQ(s.config.Config.MessageFormat, r.format) << "stored as typed";
    EXPECT_EQ(s.config.Config.IncludeFrom, r.from) << r.format;
    EXPECT_EQ(s.config.Config.IncludeSubject, r.subject) << r.format;
    // Looks at the first box only, so the body warning has to come before any other.
    const bool warned = !s.prompter.boxes.empty() && s.prompter.boxes.front().text == kNoBodyWarning;
    EXPECT_EQ(warned, r.warned) << r.format;
    EXPECT_EQ(s.saves.size(), 1u) << "the apply goes on after the warning";
  }
}

TEST(GeneralPage, HeartbeatMustBeAnUnsignedNumber) {
  // Unlike the retry count, this field rejects what it cannot read in full. 2147483648 is one more
  // than a signed 32-bit value holds, and "12 3" fails for the blank inside, while blanks around "
  // 30 " are accepted.
  for (const char* bad : {"", "abc", "-1", "12 3", "2147483648"}) {
    Sheet s;
    s.Open();
    s.General().SetText(IDC_HEARTBEAT, bad);
    // A valid change on the same page shows that the check comes before any storing: the retry
    // count must stay "5" although it could have been applied.
    s.General().SetText(IDC_MAX_RETRIES, "9");
    EXPECT_FALSE(s.model->Ok()) << bad;
    EXPECT_FALSE(s.model->closed()) << bad;
    EXPECT_EQ(s.model->current(), 0) << bad;
    EXPECT_TRUE(s.saves.empty()) << bad;
    EXPECT_EQ(s.config.Config.RetryCounter, "5") << "nothing applied: " << bad;
    ASSERT_EQ(s.prompter.boxes.size(), 1u) << bad;
  }
  Sheet s;
  s.Open();
  s.General().SetText(IDC_HEARTBEAT, " 30 ");
  ASSERT_TRUE(s.model->Ok());
  EXPECT_EQ(s.config.Config.HeartbeatInterval, 30);
}

TEST(GeneralPage, ExportTimeCountsOnlyWhileChecked) {
  struct Row {
    bool checked;
    const char* time;
    bool on;
    int hour, minute;
  } rows[] = {
      {false, "07:30AM", false, 0, 0},
      {false, "garbage", false, 0, 0},
      {true, "12:00AM", true, 0, 0},
      {true, "12:15PM", true, 12, 15},
      {true, " 7:30pm ", true, 19, 30},
  };
  for (const Row& r : rows) {
    Sheet s;
    // Starts with an export at 03:03, so an unchecked box has to switch it off and not merely
    // leave it alone.
    s.config.Config.AutoExportTime = config::MakeAutoExportTime(3, 3);
    s.Open();
    s.General().SetChecked(IDC_AUTO_EXPORT, r.checked);
    s.General().SetText(IDC_AUTO_EXPORT_TIME, r.time);
    ASSERT_TRUE(s.model->Apply()) << r.time;
    // -1 is no valid hour or minute, so values that were not filled in would fail the comparison.
    int32_t hour = -1, minute = -1;
    EXPECT_EQ(config::SplitAutoExportTime(s.config.Config.AutoExportTime, hour, minute), r.on) << r.time;
    if (r.on) {
      EXPECT_EQ(hour, r.hour) << r.time;
      EXPECT_EQ(minute, r.minute) << r.time;
    }
  }
  // Each entry breaks one rule: hour above 12, minute above 59, no AM or PM, nothing at all, and
  // an unknown suffix. The stored time must stay 0, as the defaults had it.
  for (const char* bad : {"13:00AM", "07:60PM", "7:30", "", "07:30 XM"}) {
    Sheet s;
    s.Open();
    s.General().SetChecked(IDC_AUTO_EXPORT, true);
    s.General().SetText(IDC_AUTO_EXPORT_TIME, bad);
    EXPECT_FALSE(s.model->Apply()) << bad;
    EXPECT_EQ(s.config.Config.AutoExportTime, 0) << bad;
  }
}

TEST(GeneralPage, CancelledSheetKeepsTheExportOff) {
  Sheet s;
  s.Open();
  s.General().SetChecked(IDC_AUTO_EXPORT, true);
  s.model->Cancel();
  EXPECT_EQ(s.config.Config.AutoExportTime, 0);
  // The second sheet is built from the same configuration, so a tick kept from the cancelled one
  // would show here.
  s.Open();
  EXPECT_FALSE(s.General().Checked(IDC_AUTO_EXPORT));
}

}  // namespace
