// The statistics dialog's logic against statistics files written by the connector service's own
// writer (MessageStatistics::Save) on the share of a private root, with a scripted state query.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "QVNXAdmin/statistics/statistics_dialog.h"
#include "common/statistics/statistics_file.h"
#include "platform/base/files.h"
#include "platform/console/mmc.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "tests/support/temp_root.h"

namespace {

namespace fs = std::filesystem;
using qvnxadmin::statistics::CDlgStatistics;
using qvnxadmin::statistics::StatisticsRow;

// Puts statistics files on a share under a temporary root and checks what CDlgStatistics makes of
// them. ServiceWrites fills a file through the service's writer, the dialog reads it into rows or
// zeroes it, and FileOf decodes the file again, so a test can compare the rows with what is on
// disk. States answers in place of the state query, so no machine is contacted.
class StatisticsDialogTest : public ::testing::Test {
 protected:
  // The directory is lower case while the tests name the server both "primary" and "PRIMARY"; both
  // spellings have to lead to this one share.
  void SetUp() override { fs::create_directories(root_.path() / "shares" / "primary" / "QuorvaneEX"); }

  // What the service on `server` leaves in its file after `recipients` messages.
  void ServiceWrites(const std::string& server, int successes, int failures, int busy, int idle) {
    // The constructor's name decides the file, `server` + ".std", while SetServer decides whose
    // share it lands on.
    MessageStatistics service(server);
    service.SetServer("PRIMARY");
    // One call raises the recipient count as well as the success or failure count: 7 successes and
    // 2 failures give 9 recipients.
    for (int i = 0; i < successes; ++i) service.AddRecipient(true);
    for (int i = 0; i < failures; ++i) service.AddRecipient(false);
    service.AddBusySeconds(busy);
    service.AddIdleSeconds(idle);
    // A failed ASSERT leaves this helper only; the calling test goes on with its next line.
    ASSERT_EQ(service.Save(), 0u);
  }

  // Reads with EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function
  // that returns a value. The size and version checks run on each read, so a reset that shortened
  // the file or lost its version would show up here too.
  StatisticsCounters FileOf(const std::string& server) {
    std::string bytes;
    EXPECT_TRUE(qvnx::base::ReadWholeFile(root_.path() / "shares" / "primary" / "QuorvaneEX" / (server + ".std"), bytes));
    EXPECT_EQ(bytes.size(), kStatisticsFileSize);
    // The length 2 is needed: without it the string would end at the zero byte and hold "\x01"
    // alone.
    EXPECT_EQ(bytes.substr(0, 2), std::string("\x01\x00", 2));
    return DecodeStatisticsFile(bytes);
  }

  // Knows two machines, matched with exact case. For any other name it returns an error and leaves
  // `state` untouched, which the dialog has to show as "Unknown".
  static uint32_t States(const std::string& machine, const std::string& service, uint32_t& state) {
    static const std::map<std::string, uint32_t> states = {{"SRV1", 4}, {"SRV2", 1}};
    EXPECT_EQ(service, "QuorvaneEX");
    auto it = states.find(machine);
    if (it == states.end()) return 1722;
    state = it->second;
    return 0;
  }

  qvnx::testing::TempRoot root_;
};

TEST_F(StatisticsDialogTest, ShowsWhatTheServiceWroteSortedWithStateAndIdlePercentage) {
  // Idle is 1000 of 1001 seconds, or 99.9 percent; the expected 99% shows that the fraction is cut
  // off, not rounded.
  ServiceWrites("SRV2", 3, 1, 1, 1000);
  ServiceWrites("SRV1", 7, 2, 1, 1);
  // No seconds at all must give 100% and not a division by zero. The lower-case name also tests
  // the order: it comes first only if case is ignored, since by byte value "srv0" would follow
  // "SRV3".
  ServiceWrites("srv0", 0, 0, 0, 0);
  ServiceWrites("SRV3", 1, 0, 0, 5);
  CDlgStatistics dialog("primary", States);
  dialog.OnInitDialog();
  std::vector<std::vector<std::string>> got;
  for (const StatisticsRow& row : dialog.rows()) got.push_back(row.Texts());
  // Columns are server, state, recipients, successes, failures and idle percentage.
  const std::vector<std::vector<std::string>> want = {
      {"srv0", "Unknown", "0", "0", "0", "100%"},
      {"SRV1", "Running", "9", "7", "2", "50%"},
      {"SRV2", "Stopped", "4", "3", "1", "99%"},
      {"SRV3", "Unknown", "1", "1", "0", "100%"},
  };
  EXPECT_EQ(got, want);
  EXPECT_FALSE(dialog.reset_enabled());
  dialog.OnListClick();
  EXPECT_TRUE(dialog.reset_enabled());
  // A refresh rebuilds the rows, so the earlier click no longer counts and Reset is disabled
  // again.
  dialog.Refresh();
  EXPECT_FALSE(dialog.reset_enabled());
}

// OnReset takes indexes into the sorted rows, so 0, 1 and 2 stand for SRV1, SRV2 and SRV3 here.
TEST_F(StatisticsDialogTest, ResetAsksThenZeroesTheSelectedFilesOnly) {
  ServiceWrites("SRV1", 7, 2, 10, 30);
  ServiceWrites("SRV2", 3, 1, 5, 5);
  ServiceWrites("SRV3", 1, 1, 1, 1);
  CDlgStatistics dialog("PRIMARY", States);
  dialog.OnInitDialog();
  qvnx::console::ScriptedPrompter prompter;

  dialog.OnReset({}, prompter);  // nothing selected: no question
  EXPECT_TRUE(prompter.boxes.empty());

  prompter.answers = {IDNO};
  dialog.OnReset({0}, prompter);
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].caption, "Reset Data");
  EXPECT_EQ(prompter.boxes[0].text, "Are you sure you want to reset the statistical information for the selected server?");
  EXPECT_EQ(prompter.boxes[0].style, MB_ICONQUESTION | MB_YESNO);
  // After No the file still holds its 7 + 2 recipients.
  EXPECT_EQ(FileOf("SRV1").Recipients, 9);

  prompter.answers = {IDYES};
  // The click enables Reset first, so that the check at the end proves the reset itself disabled
  // it.
  dialog.OnListClick();
  // Leaving out the middle row shows that the indexes are followed one by one; SRV2 must keep its
  // 3 + 1 recipients. Two rows also switch the question to its plural text.
  dialog.OnReset({0, 2}, prompter);
  ASSERT_EQ(prompter.boxes.size(), 2u);
  EXPECT_EQ(prompter.boxes[1].text, "Are you sure you want to reset the statistical information for the selected servers?");
  EXPECT_EQ(FileOf("SRV1"), StatisticsCounters{});
  EXPECT_EQ(FileOf("SRV3"), StatisticsCounters{});
  EXPECT_EQ(FileOf("SRV2").Recipients, 4);
  ASSERT_EQ(dialog.rows().size(), 3u);
  // The rows are read again after the reset: idle was 30 of 40 seconds, and with both at zero it
  // shows 100%.
  EXPECT_EQ(dialog.rows()[0].Texts(), (std::vector<std::string>{"SRV1", "Running", "0", "0", "0", "100%"}));
  EXPECT_EQ(dialog.rows()[1].Texts()[2], "4");
  EXPECT_FALSE(dialog.reset_enabled());

  // The service goes on adding to the reset file.
  ServiceWrites("SRV1", 1, 0, 0, 0);
  EXPECT_EQ(FileOf("SRV1").Recipients, 1);
}

TEST_F(StatisticsDialogTest, ShortOrMissingFilesAndNoServer) {
  const fs::path share = root_.path() / "shares" / "primary" / "QuorvaneEX";
  // A file holding the version and the first two counters only: the rest read as 0.
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(share / "HALF.std", std::string("\x01\x00\x05\x00\x00\x00\x03\x00\x00\x00", 10)));
  // One byte is less than the version field, yet the server still gets a row, with zeros.
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(share / "ONE.std", std::string("\x01", 1)));
  // Files without the .std ending must not become rows, hence two rows and not three.
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(share / "notes.txt", "not statistics"));
  CDlgStatistics dialog("PRIMARY", States);
  dialog.Refresh();
  ASSERT_EQ(dialog.rows().size(), 2u);
  // The counters are four bytes each, low byte first: 05 00 00 00 is 5 recipients and 03 00 00 00
  // is 3 successes.
  EXPECT_EQ(dialog.rows()[0].Texts(), (std::vector<std::string>{"HALF", "Unknown", "5", "3", "0", "100%"}));
  EXPECT_EQ(dialog.rows()[1].Texts(), (std::vector<std::string>{"ONE", "Unknown", "0", "0", "0", "100%"}));

  // Neither an empty server name nor a server without a share is an error; both leave the list
  // empty.
  CDlgStatistics none("", States);
  none.Refresh();
  EXPECT_TRUE(none.rows().empty());
  CDlgStatistics unreachable("OTHERSERVER", States);
  unreachable.Refresh();
  EXPECT_TRUE(unreachable.rows().empty());
}

TEST(StatisticsStateTest, StateTexts) {
  // The index is the state value. 0 and 8 lie just outside the known range of 1 to 7 and must both
  // read "Unknown".
  const std::vector<std::string> want = {"Unknown", "Stopped",    "Starting", "Stopping", "Running",
                                         "Continuing", "Pausing", "Paused",   "Unknown"};
  for (uint32_t state = 0; state < want.size(); ++state) {
    EXPECT_EQ(qvnxadmin::statistics::ServiceStateText(state), want[state]) << state;
  }
}

}  // namespace
