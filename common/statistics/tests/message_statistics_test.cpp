/*
 * Checks the counters against a statistics file in a temporary share directory: exact bytes,
 * totals after a save, what a failed save leaves behind, and saves that collide between threads
 * and between processes. The fixture ties host PDC1 and server SRV1 to one file, so a test can put
 * bytes in place, act through MessageStatistics and compare what is on disk. Most expected sums
 * are the golden file's counters plus the fixed set that Count adds. The idle percentage is tested
 * without a file.
 */
#include "common/statistics/message_statistics.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <thread>

#include "platform/base/files.h"
#include "platform/base/win32_error.h"
#include "platform/share/share_file.h"
#include "tests/support/hex_fixture.h"
#include "tests/support/temp_root.h"

namespace {

namespace fs = std::filesystem;
using qvnx::share::ShareFile;
using qvnx::share::ShareMode;
using qvnx::testing::HexDump;

std::string Fixture(const char* name) {
  return qvnx::testing::LoadHexFixture(fs::path(QVNX_SOURCE_ROOT) / "common/statistics/tests/data" / name);
}

StatisticsCounters Counters(int32_t recipients, int32_t successes, int32_t failures, int32_t busy,
                            int32_t idle) {
  return StatisticsCounters{recipients, successes, failures, busy, idle};
}

class MessageStatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory is lower case while the host is set as PDC1, so these tests also rely on the
    // host being found whatever its case.
    share_ = root_.path() / "shares" / "pdc1" / "QuorvaneEX";
    fs::create_directories(share_);
    stats_.SetServer("PDC1");
  }
  // A failed ASSERT in a helper leaves only the helper: the test is marked failed but runs on.
  void Install(const std::string& bytes) { ASSERT_TRUE(qvnx::base::WriteFileAtomic(file(), bytes)); }
  std::string FileBytes() const {
    std::string bytes;
    EXPECT_TRUE(qvnx::base::ReadWholeFile(file(), bytes));
    return bytes;
  }
  fs::path file() const { return share_ / "SRV1.std"; }
  // Adds 3 recipients, 2 successes, 1 failure, 5 busy and 7 idle seconds, the (3, 2, 1, 5, 7) in
  // the expectations below.
  void Count(MessageStatistics& stats) {
    stats.AddRecipient(true);
    stats.AddRecipient(true);
    stats.AddRecipient(false);
    stats.AddBusySeconds(5);
    stats.AddIdleSeconds(7);
  }

  qvnx::testing::TempRoot root_;
  fs::path share_;
  MessageStatistics stats_{"SRV1"};
};

TEST_F(MessageStatisticsTest, GoldenFileReadsAndWritesBack) {
  const std::string golden = Fixture("statistics_v1.hex");
  ASSERT_EQ(golden.size(), kStatisticsFileSize);
  const StatisticsCounters want = Counters(1000, 982, 18, 3600, INT32_MAX);
  EXPECT_EQ(stats_.GetFilePath(), R"(\\PDC1\QuorvaneEX\SRV1.std)");
  // Both inputs must give the same counters, and both are compared with the golden bytes after
  // writing, since the writer puts version 1 whatever version was read.
  for (const char* input : {"statistics_v1.hex", "statistics_other_version.hex"}) {
    SCOPED_TRACE(input);
    Install(Fixture(input));
    ASSERT_EQ(stats_.Load(), ERROR_SUCCESS);
    EXPECT_EQ(stats_.GetCounters(), want);
    ASSERT_EQ(WriteStatisticsFile(stats_.GetFilePath(), stats_.GetCounters()), ERROR_SUCCESS);
    EXPECT_EQ(FileBytes(), golden) << "got:\n" << HexDump(FileBytes()) << "\nwant:\n" << HexDump(golden);
  }
}

TEST_F(MessageStatisticsTest, SaveAddsTheCountsToTheFileTotals) {
  // The golden idle counter is INT32_MAX, so adding 7 wraps to INT32_MIN + 6. The content cut to
  // 12 bytes keeps 1000 and 982 whole, while failures, busy and idle start again from 0.
  struct Case {
    const char* label;
    bool exists;
    std::string before;
    StatisticsCounters after;
  } cases[] = {
      {"no file yet", false, "", Counters(3, 2, 1, 5, 7)},
      {"golden file", true, Fixture("statistics_v1.hex"), Counters(1003, 984, 19, 3605, INT32_MIN + 6)},
      {"empty file", true, "", Counters(3, 2, 1, 5, 7)},
      {"version only", true, std::string("\x01\x00", 2), Counters(3, 2, 1, 5, 7)},
      {"cut inside the third counter", true, Fixture("statistics_v1.hex").substr(0, 12),
       Counters(1003, 984, 1, 5, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(file());
    if (c.exists) Install(c.before);
    Count(stats_);
    ASSERT_EQ(stats_.Save(), ERROR_SUCCESS);
    EXPECT_EQ(stats_.GetCounters(), StatisticsCounters{}) << "the counts went into the file";
    EXPECT_EQ(FileBytes(), EncodeStatisticsFile(c.after));
  }
}

TEST_F(MessageStatisticsTest, AFailedSaveKeepsTheCountsAndTheFile) {
  const std::string golden = Fixture("statistics_v1.hex");
  Install(golden);
  Count(stats_);
  // A holder that only denies writing blocks the save too, because the save opens the file
  // exclusively. `other` goes out of scope after each round, which frees the file for the next
  // open.
  for (ShareMode held : {ShareMode::kDenyWrite, ShareMode::kExclusive}) {
    ShareFile other;
    ASSERT_EQ(other.Open(stats_.GetFilePath(), held), ERROR_SUCCESS);
    EXPECT_EQ(stats_.Save(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(stats_.GetCounters(), Counters(3, 2, 1, 5, 7));
    EXPECT_EQ(FileBytes(), golden);
  }
  stats_.AddRecipient(true);
  ASSERT_EQ(stats_.Save(), ERROR_SUCCESS);
  // 1000 + 3 + 1 recipients: the two failed saves kept the counts without doubling them.
  EXPECT_EQ(DecodeStatisticsFile(FileBytes()), Counters(1004, 985, 19, 3605, INT32_MIN + 6));
}

// The last save of a stop waits for a save of the same object under way instead of leaving its counts
// to a save that never comes.
TEST_F(MessageStatisticsTest, SaveWaitingWaitsForASaveUnderWay) {
  constexpr int kRounds = 20;
  std::atomic<bool> done{false};
  std::thread other([&] {
    while (!done.load()) {
      stats_.AddIdleSeconds(1);
      (void)stats_.Save();  // may find the waiting save running: its counts stay for the next one
      std::this_thread::yield();
    }
  });
  // Failures are tallied and checked after the join: an ASSERT that returned while the thread was
  // still joinable would terminate the program.
  int failed = 0;
  for (int i = 0; i < kRounds; ++i) {
    stats_.AddRecipient(true);
    failed += stats_.SaveWaiting() != ERROR_SUCCESS;
  }
  done = true;
  other.join();
  EXPECT_EQ(failed, 0);
  ASSERT_EQ(stats_.SaveWaiting(), ERROR_SUCCESS);
  // Both threads draw on the same counters, so either one's save may carry a recipient to the
  // file; the total is 20 either way.
  EXPECT_EQ(DecodeStatisticsFile(FileBytes()).Recipients, kRounds);
}

TEST_F(MessageStatisticsTest, UnreachableOrHostileNamesStoreNothing) {
  struct Case {
    const char* label;
    std::string shareHost;
    std::string serverName;
    uint32_t want;
  } cases[] = {
      {"standalone: no share host", "", "SRV1", ERROR_BAD_NETPATH},
      {"unknown host", "pdc2", "SRV1", ERROR_BAD_NETPATH},
      {"host climbing out", "..", "SRV1", ERROR_BAD_NETPATH},
      {"host with a path", R"(pdc1\QuorvaneEX\..)", "SRV1", ERROR_INVALID_NAME},
      {"server name with a path", "pdc1", "../../registry/x", ERROR_INVALID_NAME},
      {"server name climbing", "pdc1", R"(..\..\x)", ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    MessageStatistics stats(c.serverName);
    stats.SetServer(c.shareHost);
    Count(stats);
    EXPECT_EQ(stats.Save(), c.want) << c.label;
    EXPECT_EQ(stats.GetCounters(), Counters(3, 2, 1, 5, 7)) << c.label;
    EXPECT_EQ(stats.Load(), c.want) << c.label;
    EXPECT_EQ(stats.GetCounters(), StatisticsCounters{}) << c.label << ": a failed load shows zeros";
  }
  // Looks through the whole temporary root, not just the share, for a file written by way of a
  // climbing name. The iterator is advanced by hand because skipping the registry directory needs
  // the iterator itself.
  size_t files = 0;
  for (auto it = fs::recursive_directory_iterator(root_.path()); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path() == root_.path() / "registry") it.disable_recursion_pending();  // the settings store
    files += it->is_regular_file();
  }
  EXPECT_EQ(files, 0u);
}

TEST_F(MessageStatisticsTest, TwoProcessesSavingAtOnceLoseNoCount) {
  constexpr int kRounds = 300;
  // Runs in a forked process and leaves through _exit, so the test fixture and gtest state
  // inherited from the parent are not torn down there.
  auto child = [](int seed) {
    MessageStatistics stats("SRV1");
    stats.SetServer("pdc1");
    int conflicts = 0;
    for (int i = 0; i < kRounds; ++i) {
      // 300 consecutive values of i + seed hold 100 multiples of 3 whatever the seed, so each
      // child counts 100 failures and 200 successes.
      stats.AddRecipient((i + seed) % 3 != 0);
      stats.AddBusySeconds(1);
      stats.AddIdleSeconds(2);
      if (stats.Save() == ERROR_SHARING_VIOLATION) ++conflicts;
    }
    // Saves that met a conflict left their counts in memory, so the child goes on until the
    // counters are 0. The limit of 100000 tries, at least 20 seconds of sleeping, turns a save
    // that never succeeds into exit code 2, which fails the parent's check.
    for (int tries = 0; stats.GetCounters() != StatisticsCounters{}; ++tries) {
      if (tries > 100000) _exit(2);
      if (stats.Save() != ERROR_SUCCESS) ::usleep(200);
    }
    _exit(0);
  };
  pid_t pids[2];
  for (int i = 0; i < 2; ++i) {
    pids[i] = ::fork();
    ASSERT_GE(pids[i], 0);
    if (pids[i] == 0) child(i);
  }
  // Both children must have ended before the totals are loaded, or late counts would be missing.
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  }
  ASSERT_EQ(stats_.Load(), ERROR_SUCCESS);
  StatisticsCounters got = stats_.GetCounters();
  EXPECT_EQ(got.Recipients, 2 * kRounds);
  EXPECT_EQ(got.Successes + got.Failures, 2 * kRounds);
  EXPECT_EQ(got.Failures, 2 * (kRounds / 3));
  EXPECT_EQ(got.BusySeconds, 2 * kRounds);
  EXPECT_EQ(got.IdleSeconds, 4 * kRounds);
}

TEST(MessageStatisticsIdle, IdlePercentage) {
  // 1 busy and 1000 idle give 100000 / 1001, truncated to 99. The INT32_MAX pair needs 64-bit sums
  // to give 50, and -5 with 5 checks a zero sum of counters that are not zero.
  struct Case {
    int32_t busy;
    int32_t idle;
    int want;
  } cases[] = {
      {0, 0, 100},  {0, 5, 100}, {1, 999, 99}, {1, 1000, 99},
      {1, 1, 50},   {2, 1, 33},  {1, 0, 0},    {INT32_MAX, INT32_MAX, 50},
      {-5, 5, 100},
      // Whole percents come out whole: 29 of 100 is 29 (a floating-point quotient gives 28.999...).
      {71, 29, 29}, {43, 57, 57}, {86, 14, 14},
  };
  for (const Case& c : cases) {
    MessageStatistics stats;
    stats.AddBusySeconds(c.busy);
    stats.AddIdleSeconds(c.idle);
    EXPECT_EQ(stats.GetIdlePercentage(), c.want) << "busy " << c.busy << " idle " << c.idle;
  }
}

}  // namespace
