/*
 * Exercises the group send log through LogGroupSend and then reads back the files it leaves in the
 * log directory. The cases cover the line layout, refused group names, masked senders, and how an
 * existing count is parsed and raised. The last test runs the same call from several processes and
 * threads to check that line and count advance together under the file lock.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "QVNXGateway/log/message_log.h"
#include "QVNXGateway/log/tests/log_fixture.h"

namespace logtest {
namespace {

namespace fs = std::filesystem;

class GroupLogTest : public LogTest {};

TEST_F(GroupLogTest, TwoSendsGolden) {
  log_.Settings().Enable = 0;  // the group log does not depend on it
  // The quotes should come out as apostrophes and the line break should vanish, joining "10" and
  // "Room" without a blank.
  ASSERT_TRUE(log_.LogGroupSend("Pat \"PJ\" Jones", "Sales", "Meeting at 10\r\nRoom 4"));
  clock_.AdvanceMs(90000);
  ASSERT_TRUE(log_.LogGroupSend("Lee", "Sales", "Done"));
  ExpectGolden("group_sales.txt", DumpDirectory(log_dir_));
}

TEST_F(GroupLogTest, RefusedGroupNamesWriteNothing) {
  for (const char* name : {"", ".", "..", "...", "a/b", "../x", "a\\b", "c:x"})
    EXPECT_FALSE(log_.LogGroupSend("Pat", name, "hi")) << "'" << name << "'";
  // The explicit length 3 keeps the NUL inside the name; built from the literal alone, the string
  // would be just "a".
  EXPECT_FALSE(log_.LogGroupSend("Pat", std::string("a\0b", 3), "hi"));
  EXPECT_TRUE(fs::is_empty(log_dir_));
  EXPECT_TRUE(log_.LogGroupSend("Pat", "..Sales..", "hi")) << "dots among other characters are fine";
}

TEST_F(GroupLogTest, ASenderNamedByAnAddressInAnySpellingIsLoggedWithoutItsSecrets) {
  for (const char* from : {"PAGE:a/SMPP:h:1:usr:PW::/1", " A/SNPP:h:444:0:1:u:PW:80/1", "x/PW:5551234/1"}) {
    ASSERT_TRUE(log_.LogGroupSend(from, "Sales", "hi")) << from;
  }
  const std::string log = ReadFile(log_dir_ / "Sales.log");
  EXPECT_EQ(log.find("PW"), std::string::npos) << log;
  // The "a" before the slash is a piece of its own and is emptied, while the SMPP entry keeps all
  // but field 4.
  EXPECT_NE(log.find("\"PAGE:/SMPP:h:1:usr:::/\""), std::string::npos) << log;
}

TEST_F(GroupLogTest, CountReadsTheFirstLine) {
  struct Case {
    const char* label;
    const char* before;  // nullptr: no file
    const char* after;
  } const cases[] = {
      {"no file", nullptr, "1"},
      {"plain count", "41", "42"},
      {"blanks and a line end", "  41\r\n99", "42"},
      {"sign", "+7", "8"},
      {"negative", "-5", "-4"},
      {"digits then junk", "12abc", "13"},
      {"empty", "", "1"},
      {"not a number", "abc", "1"},
      {"first line empty", "\n5", "1"},
      {"at the 32-bit limit", "2147483647", "2147483647"},
  };
  for (const Case& c : cases) {
    // Each case starts without a count file, so the number left by the previous case cannot leak
    // in.
    fs::remove(log_dir_ / "Sales.stats");
    if (c.before != nullptr) WriteFile(log_dir_ / "Sales.stats", c.before);
    ASSERT_TRUE(log_.LogGroupSend("Pat", "Sales", "hi")) << c.label;
    EXPECT_EQ(ReadFile(log_dir_ / "Sales.stats"), c.after) << c.label;
  }
}

// Several processes, each with several threads, count into one group at once: no send is lost.
TEST_F(GroupLogTest, ConcurrentSendsAcrossProcessesAndThreads) {
  constexpr int kProcesses = 3, kThreads = 4, kSends = 25;
  auto run_threads = [&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&] {
        for (int i = 0; i < kSends; ++i) log_.LogGroupSend("Pat", "Sales", "hi");
      });
    for (auto& th : threads) th.join();
  };
  std::vector<pid_t> children;
  // Only two children are forked, since the parent does the third share itself. Forking comes
  // before the parent starts its threads, because a child receives only the thread that called
  // fork.
  for (int p = 0; p < kProcesses - 1; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit, so it never returns into the test framework or runs the
    // fixture's teardown on the shared directory.
    if (pid == 0) {
      run_threads();
      ::_exit(0);
    }
    children.push_back(pid);
  }
  run_threads();
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // 3 processes, 4 threads and 25 sends make 300, expected both as the count and as the number of
  // line ends.
  constexpr int kTotal = kProcesses * kThreads * kSends;
  EXPECT_EQ(ReadFile(log_dir_ / "Sales.stats"), std::to_string(kTotal));
  std::string lines = ReadFile(log_dir_ / "Sales.log");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), kTotal);
  std::vector<std::string> leftovers;
  for (const auto& e : fs::directory_iterator(log_dir_)) leftovers.push_back(e.path().filename().string());
  // The two files are Sales.log and Sales.stats.
  EXPECT_EQ(leftovers.size(), 2u) << "temporary files left behind";
}

}  // namespace
}  // namespace logtest
