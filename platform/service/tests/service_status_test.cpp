/*
 * Checks status records from text to meaning: writing and reading the file, parsing damaged or
 * unfamiliar text, the names that may form a file name, and whether the recorded process still
 * lives. The parts depend on each other: a pid that cannot be parsed becomes 0, and the liveness
 * check treats 0 as no process.
 */
#include "platform/service/service_status.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/base/files.h"
#include "tests/support/temp_root.h"

namespace qvnx::service {
namespace {

TEST(ServiceStatus, RecordRoundTripsThroughTheFile) {
  testing::TempRoot root;
  StatusRecord rec;
  rec.name = "QuorvaneSV";
  rec.pid = 4242;
  rec.start_time = 123456789012ULL;
  rec.sequence = 7;
  rec.status = {SERVICE_WIN32_OWN_PROCESS, SERVICE_STOP_PENDING, 3, 1069, 0, 5, 30000};
  ASSERT_TRUE(WriteStatusRecord(rec));

  std::string text;
  ASSERT_TRUE(base::ReadWholeFile(root.path() / "run" / "QuorvaneSV.status", text));
  // SERVICE_STOP_PENDING is 3; the file is written with CRLF line ends, while the parser also
  // takes plain LF.
  EXPECT_NE(text.find("State=3\r\n"), std::string::npos) << text;

  StatusRecord back;
  ASSERT_TRUE(ReadStatusRecord("QuorvaneSV", back));
  EXPECT_EQ(back.name, rec.name);
  EXPECT_EQ(back.pid, rec.pid);
  EXPECT_EQ(back.start_time, rec.start_time);
  EXPECT_EQ(back.sequence, rec.sequence);
  EXPECT_EQ(back.status.current_state, SERVICE_STOP_PENDING);
  EXPECT_EQ(back.status.controls_accepted, 3u);
  EXPECT_EQ(back.status.win32_exit_code, 1069u);
  EXPECT_EQ(back.status.check_point, 5u);
  EXPECT_EQ(back.status.wait_hint, 30000u);
  EXPECT_FALSE(ReadStatusRecord("Missing", back));
}

TEST(ServiceStatus, ParserAcceptsLfAndIgnoresUnknownLines) {
  StatusRecord r;
  // "Bogus" has no equals sign and "Future" is an unknown key; neither may spoil the lines around
  // them.
  ASSERT_TRUE(ParseStatusRecord("Name=X\nState=4\nBogus\nFuture=1\n", r));
  EXPECT_EQ(r.name, "X");
  EXPECT_EQ(r.status.current_state, SERVICE_RUNNING);
  EXPECT_FALSE(ParseStatusRecord("", r));
}

TEST(ServiceStatus, NumbersTooLargeForTheirFieldReadAsMissing) {
  // A corrupt record must not name another process or state: 4294967297 would wrap to pid 1 (init,
  // always alive) and 4294967300 to state 4 (running).
  struct Case {
    const char* text;
    int32_t pid;
    uint32_t state;
    uint64_t sequence;
  } cases[] = {{"Pid=2147483647\nState=4294967295\nSequence=18446744073709551615", 2147483647, 4294967295u,
                18446744073709551615ULL},
               {"Pid=2147483648\nState=4294967296", 0, 0, 0},
               {"Pid=4294967297\nState=4294967300\nSequence=18446744073709551616", 0, 0, 0},
               {"Pid=111111111111111111111111111111\nState=4", 0, SERVICE_RUNNING, 0}};
  // The first row holds the largest value of each field, the second goes one beyond for pid and
  // state. Such a number reads as 0 while the parse succeeds and keeps the other lines: the last
  // row loses its pid but still has state 4.
  for (const Case& c : cases) {
    StatusRecord r;
    ASSERT_TRUE(ParseStatusRecord(c.text, r)) << c.text;
    EXPECT_EQ(r.pid, c.pid) << c.text;
    EXPECT_EQ(r.status.current_state, c.state) << c.text;
    EXPECT_EQ(r.sequence, c.sequence) << c.text;
  }
}

TEST(ServiceStatus, ServiceNamesThatCanNameAFile) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {{"QuorvaneEX", true}, {"my_svc-2.0", true}, {"", false},     {"../etc", false},
               {"a/b", false},       {"a\\b", false},      {".hidden", false}, {"a b", false},
               {"x\ny", false}};
  for (const Case& c : cases) EXPECT_EQ(IsValidServiceName(c.name), c.valid) << "name " << c.name;
  // Length is limited too: 257 otherwise valid characters are refused.
  EXPECT_FALSE(IsValidServiceName(std::string(257, 'a')));
  // The writer checks the name itself, since "../x" would place the file outside the record
  // directory.
  EXPECT_FALSE(WriteStatusRecord(StatusRecord{"../x", 1, 0, 0, {}}));
}

TEST(ServiceStatus, LivenessChecksTheStartTime) {
  int32_t self = static_cast<int32_t>(::getpid());
  uint64_t start = ProcessStartTime(self);
  // A start time of 0 means unknown and turns the comparison off, so the checks below need a real
  // one.
  ASSERT_NE(start, 0u);
  EXPECT_TRUE(ProcessIsAlive(self, start));
  EXPECT_TRUE(ProcessIsAlive(self, 0));
  EXPECT_FALSE(ProcessIsAlive(self, start + 1)) << "a recycled pid is another process";
  EXPECT_FALSE(ProcessIsAlive(0, 0));
  // 0x7ffffff0 lies above the highest pid Linux hands out, so no process can have it.
  EXPECT_FALSE(ProcessIsAlive(0x7ffffff0, 0));
}

}  // namespace
}  // namespace qvnx::service
