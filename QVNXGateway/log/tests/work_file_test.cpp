/*
 * Checks the work files that follow one page from queueing to its finished log. WriteWorkFile
 * starts a ".wrk" file, each engine's result writer appends a block to it, and CloseWorkFile
 * renames it to ".log". The tests drive these calls in that order, and also out of order, with
 * logging off or with unusable names, then read the files back. The fixture's prefix GW1 and the
 * message id form each file name, so tests reuse an id only where they mean the same file.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/log/message_log.h"
#include "QVNXGateway/log/tests/log_fixture.h"
#include "platform/eventlog/eventlog.h"

namespace logtest {
namespace {

namespace fs = std::filesystem;

// Added to an event number to form the id an engine reports. The writers subtract it again, so
// kEvent + 3001 is written as 3001.
constexpr uint32_t kEvent = 0xC0000000u;
// The three entries carry the passwords that EnginesGolden searches for; the SMPP entry has two.
// Each result writer masks its entry before putting it on the submit_path line.
const char kSnppEntry[] = "SNPP:snpp.example.net:444:1:1:gw:s3cret:80";
const char kWctpEntry[] = "WCTP:wctp.example.net:80:wctp:0:gw:code123:160";
const char kSmppEntry[] = "smpp:smsc.example.net~44:2775:gwtx~gwrx:smppw~rxpw:VMA:12345:160";

// The sender is an ordinary name, so the subject is not written to the work file unless a test
// changes From.
MessageLog::Page PageOf(uint32_t id, const char* text) {
  MessageLog::Page p;
  p.MessageId = id;
  p.SentTo = "Alice Smith";
  p.PinList = "5550001";
  p.From = "Pat Jones";
  p.Subject = "Lunch";
  p.Text = text;
  return p;
}

class WorkFileTest : public LogTest {
 protected:
  // With this setting at 0 each work file call returns false before it touches the disk.
  WorkFileTest() { log_.Settings().ProgressLogging = 1; }
  // The id follows the prefix without a separator: id 7 gives GW17.wrk.
  fs::path Wrk(uint32_t id) { return work_dir_ / ("GW1" + std::to_string(id) + ".wrk"); }
  fs::path Log(uint32_t id) { return work_dir_ / ("GW1" + std::to_string(id) + ".log"); }
};

// One page per engine, from queueing to the closed file, with the clock moving between steps.
TEST_F(WorkFileTest, EnginesGolden) {
  // Each step is more than a second, so the stamps of a page's receipt and of its later results
  // differ even though they show whole seconds.
  auto tick = [&] { clock_.AdvanceMs(1500); };
  ASSERT_TRUE(log_.WriteWorkFile(PageOf(41, "TAP page")));
  tick();
  // Leaves return_code = 1012 in the file. The send block that follows is appended after it, so
  // the finished file holds both the failed and the successful call.
  ASSERT_TRUE(log_.LogTAPResult(41, kEvent + 1012, "9,5551234"));  // first call gave up
  tick();
  ASSERT_TRUE(log_.LogTAPSendBlock(41, 1, "9,5551234"));  // the next call sent it
  ASSERT_TRUE(log_.CloseWorkFile(41));

  ASSERT_TRUE(log_.WriteWorkFile(PageOf(42, "SNPP page")));
  tick();
  // The sent flag is 1, but a failure code does not get a sent_ts line; only the second call, with
  // code 0, adds one. This page is not closed, so the dump shows it under ".wrk".
  ASSERT_TRUE(log_.LogSNPPResult(42, static_cast<int32_t>(kEvent + 3001), kSnppEntry, 1));
  tick();
  ASSERT_TRUE(log_.LogSNPPResult(42, 0, kSnppEntry, 1));

  ASSERT_TRUE(log_.WriteWorkFile(PageOf(43, "WCTP page")));
  tick();
  ASSERT_TRUE(log_.LogWCTPResult(43, static_cast<int32_t>(kEvent + 2013), kWctpEntry, 0));
  ASSERT_TRUE(log_.CloseWorkFile(43));

  ASSERT_TRUE(log_.WriteWorkFile(PageOf(44, "SMPP page")));
  tick();
  ASSERT_TRUE(log_.LogSMPPResult(44, 0, kSmppEntry, 0));

  // A page from the RazuvuDevivadu connector, with control bytes, CR LF and Windows-1252 letters.
  MessageLog::Page razuvu = PageOf(45, "a\tb\r\nc\xE7" "d\x7F");
  // At 15 characters this is just long enough to count as the connector, so the subject is split
  // into its own lines. The text above is written as two literals because the d would otherwise be
  // read as another digit of the \xE7 escape.
  razuvu.From = "RazuvuDevivadu1";
  razuvu.Subject = "COM3;17@9;app;77";
  razuvu.SentTo = "Sales\r\nDesk";
  razuvu.GroupName = "Sales";
  razuvu.PinList = "5550002~1234";
  ASSERT_TRUE(log_.WriteWorkFile(razuvu));

  std::string dump = DumpDirectory(work_dir_);
  for (const char* secret : {"s3cret", "code123", "smppw", "rxpw"})
    EXPECT_EQ(dump.find(secret), std::string::npos) << secret;
  ExpectGolden("work_files.txt", dump);
}

// The return_code line and whether a sent_ts line follows, for each writer and code.
TEST_F(WorkFileTest, ResultTexts) {
  using Call = std::function<bool(MessageLog&)>;
  // These helpers pack a call for message 7 into a Call that the table can store. They capture by
  // value because the call runs after their parameters are gone. Codes are passed unsigned, as
  // event ids have the top bit set, and cast to the signed type the writer takes.
  auto snpp = [](uint32_t code, int sent) {
    return Call([=](MessageLog& l) { return l.LogSNPPResult(7, static_cast<int32_t>(code), kSnppEntry, sent); });
  };
  auto wctp = [](uint32_t code, int sent) {
    return Call([=](MessageLog& l) { return l.LogWCTPResult(7, static_cast<int32_t>(code), kWctpEntry, sent); });
  };
  auto smpp = [](uint32_t code, int sent) {
    return Call([=](MessageLog& l) { return l.LogSMPPResult(7, static_cast<int32_t>(code), kSmppEntry, sent); });
  };
  auto block = [](uint32_t reply) { return Call([=](MessageLog& l) { return l.LogTAPSendBlock(7, reply, "555"); }); };
  auto tap = [](uint32_t id) { return Call([=](MessageLog& l) { return l.LogTAPResult(7, id, "555"); }); };
  struct Case {
    const char* label;
    Call call;
    const char* code;
    bool sent_ts;
  };
  // The rows sit on both sides of each range: SNPP accepts 3000 to 3008, WCTP 2000 to 2026 and
  // SMPP 4000 to 4012. Code 0 is SENT, with a sent_ts line only if the flag is set, while TAP
  // reply 1 adds that line without a flag. TAP failures are matched against a list with gaps,
  // which is why 1014 and 1017 are undefined there although reply 0 does produce 1017.
  const Case cases[] = {
      {"SNPP sent with the flag", snpp(0, 1), "SENT", true},
      {"SNPP sent without the flag", snpp(0, 0), "SENT", false},
      {"SNPP first event", snpp(kEvent + 3000, 1), "3000", false},
      {"SNPP last event", snpp(kEvent + 3008, 0), "3008", false},
      {"SNPP event past its range", snpp(kEvent + 3009, 0), "UNDEFINED ERROR", false},
      {"SNPP number without severity", snpp(3001, 0), "UNDEFINED ERROR", false},
      {"WCTP event", wctp(kEvent + 2013, 0), "2013", false},
      {"WCTP last event", wctp(kEvent + 2026, 0), "2026", false},
      {"WCTP event before its range", wctp(kEvent + 1999, 0), "UNDEFINED ERROR", false},
      {"WCTP SNPP event", wctp(kEvent + 3001, 0), "UNDEFINED ERROR", false},
      {"SMPP sent", smpp(0, 1), "SENT", true},
      {"SMPP first event", smpp(kEvent + 4000, 0), "4000", false},
      {"SMPP last event", smpp(kEvent + 4012, 0), "4012", false},
      {"SMPP event past its range", smpp(kEvent + 4013, 0), "UNDEFINED ERROR", false},
      {"SMPP negative code", smpp(0xFFFFFFFFu, 0), "UNDEFINED ERROR", false},
      {"TAP reply 0", block(0), "1017", false},
      {"TAP reply 1", block(1), "SENT", true},
      {"TAP reply 2", block(2), "1021", false},
      {"TAP reply 3", block(3), "1021", false},
      {"TAP reply 4", block(4), "1022", false},
      {"TAP reply 5", block(5), "1021", false},
      {"TAP reply 6", block(6), "UNDEFINED ERROR", false},
      {"TAP failure 1010", tap(kEvent + 1010), "1010", false},
      {"TAP failure 1015", tap(kEvent + 1015), "1015", false},
      {"TAP failure 1020", tap(kEvent + 1020), "1020", false},
      {"TAP failure 1014 is not one of them", tap(kEvent + 1014), "UNDEFINED ERROR", false},
      {"TAP failure 1017 is not one of them", tap(kEvent + 1017), "UNDEFINED ERROR", false},
      {"TAP failure without severity", tap(1010), "UNDEFINED ERROR", false},
  };
  for (const Case& c : cases) {
    // Results are appended, so the block of the previous row would still be found. Removing a file
    // that does not exist is no error, which covers the first row.
    fs::remove(Wrk(7));
    ASSERT_TRUE(c.call(log_)) << c.label;
    std::string got = ReadFile(Wrk(7));
    // The CR LF on both sides ties the match to a complete line, so a longer code or text that
    // merely starts with the expected one fails.
    EXPECT_NE(got.find(std::string("\r\nreturn_code = ") + c.code + "\r\n"), std::string::npos)
        << c.label << ": " << got;
    EXPECT_EQ(got.find("sent_ts = ") != std::string::npos, c.sent_ts) << c.label << ": " << got;
  }
}

// Shows where the split of the subject stops. "COM3;17" gives only the port, because no "@" ends
// the 17; "COM3;@9;;77" writes its empty parts as empty values; and whatever follows the last
// separator, even "77;x", becomes sent_id. The sender is compared without regard to case.
TEST_F(WorkFileTest, RazuvuDevivaduBlock) {
  struct Case {
    const char* from;
    const char* subject;
    const char* want;  // the lines after message_text
  } const cases[] = {
      {"RazuvuDevivadu1", "COM3;17@9;app;77",
       "receive_port_name = COM3\r\nsource_id = 17\r\nmachine_id = 9\r\napplication_name = app\r\nsent_id = 77\r\n"},
      {"razuvudevivaduX", "COM3;17@9;app;77;x",
       "receive_port_name = COM3\r\nsource_id = 17\r\nmachine_id = 9\r\napplication_name = app\r\nsent_id = 77;x\r\n"},
      {"RazuvuDevivadu1", "COM3", ""},
      {"RazuvuDevivadu1", "COM3;", "receive_port_name = COM3\r\n"},
      {"RazuvuDevivadu1", "COM3;17", "receive_port_name = COM3\r\n"},
      {"RazuvuDevivadu1", "COM3;@9;;77", "receive_port_name = COM3\r\nsource_id = \r\nmachine_id = 9\r\napplication_name = \r\nsent_id = 77\r\n"},
      {"RazuvuDevivadu1", "COM3;17@9;app;", "receive_port_name = COM3\r\nsource_id = 17\r\nmachine_id = 9\r\napplication_name = app\r\n"},
      {"RazuvuDevivadu1", "CO\r\nM3;17@9;app;77", "receive_port_name = COM3\r\nsource_id = 17\r\nmachine_id = 9\r\napplication_name = app\r\nsent_id = 77\r\n"},
      {"RazuvuDevivadu", "COM3;17@9;app;77", ""},  // 14 characters are not enough
      {"Razuvu Devivadu1", "COM3;17@9;app;77", ""},
  };
  for (const Case& c : cases) {
    MessageLog::Page p = PageOf(9, "hi");
    p.From = c.from;
    p.Subject = c.subject;
    // Needs no removal between rows, since WriteWorkFile deletes an existing file first.
    ASSERT_TRUE(log_.WriteWorkFile(p));
    std::string got = ReadFile(Wrk(9));
    size_t text_end = got.find("message_text = hi\r\n");
    ASSERT_NE(text_end, std::string::npos) << got;
    // 19 is the length of "message_text = hi" with its CR LF. The connector's lines come last in
    // the file, so the rest must equal the expected block exactly.
    EXPECT_EQ(got.substr(text_end + 19), c.want) << c.from << " " << c.subject;
  }
}

TEST_F(WorkFileTest, ProgressLoggingOffTouchesNothing) {
  // Gives the result writers and CloseWorkFile a file they could change. The dump at the end then
  // rules out an appended block, a rename and a new file for page 6 in one comparison.
  WriteFile(Wrk(5), "message_id = GW15\r\n");
  log_.Settings().ProgressLogging = 0;
  EXPECT_FALSE(log_.WriteWorkFile(PageOf(6, "x")));
  EXPECT_FALSE(log_.LogSNPPResult(5, 0, kSnppEntry, 1));
  EXPECT_FALSE(log_.LogWCTPResult(5, 0, kWctpEntry, 1));
  EXPECT_FALSE(log_.LogSMPPResult(5, 0, kSmppEntry, 1));
  EXPECT_FALSE(log_.LogTAPSendBlock(5, 1, "555"));
  EXPECT_FALSE(log_.LogTAPResult(5, kEvent + 1010, "555"));
  EXPECT_FALSE(log_.CloseWorkFile(5));
  EXPECT_EQ(DumpDirectory(work_dir_), "=== GW15.wrk\nmessage_id = GW15\r\n");
}

// Follows page 42 past its close. The late result finds no ".wrk" and creates one without the
// page's header lines; the second close fails because the ".log" exists, and both files keep their
// content.
TEST_F(WorkFileTest, CloseNeverOverwritesAndLateResultsStartANewFile) {
  ASSERT_TRUE(log_.WriteWorkFile(PageOf(42, "first")));
  ASSERT_TRUE(log_.CloseWorkFile(42));
  EXPECT_FALSE(fs::exists(Wrk(42)));
  std::string closed = ReadFile(Log(42));
  EXPECT_EQ(closed.substr(0, 20), "message_id = GW142\r\n");

  ASSERT_TRUE(log_.LogSNPPResult(42, 0, kSnppEntry, 0));  // late result
  EXPECT_EQ(ReadFile(Wrk(42)).substr(0, 14), "submit_path = ") << "only the result block";
  EXPECT_FALSE(log_.CloseWorkFile(42)) << "the .log name is taken";
  EXPECT_TRUE(fs::exists(Wrk(42)));
  EXPECT_EQ(ReadFile(Log(42)), closed);
  // Page 43 was never written here, so the rename has no source and the call returns false.
  EXPECT_FALSE(log_.CloseWorkFile(43)) << "no work file";
}

TEST_F(WorkFileTest, WriteReplacesAnOldFile) {
  // Longer than the new content, so x's would remain if the file were appended to or overwritten
  // without being shortened.
  WriteFile(Wrk(8), std::string(5000, 'x'));
  ASSERT_TRUE(log_.WriteWorkFile(PageOf(8, "new")));
  std::string got = ReadFile(Wrk(8));
  EXPECT_EQ(got.find("xxxx"), std::string::npos);
  EXPECT_EQ(got.substr(0, 19), "message_id = GW18\r\n");
}

// A prefix with a path separator, a colon or a step up cannot form a plain file name. The writers
// then return false before opening anything, which keeps files from landing outside the work
// folder.
TEST_F(WorkFileTest, ServerNameThatIsNoFileNameWritesNothing) {
  for (const char* name : {"../up", "a/b", "c:d"}) {
    log_.SetWorkFilePrefix(name);
    EXPECT_FALSE(log_.WriteWorkFile(PageOf(1, "x"))) << name;
    EXPECT_FALSE(log_.LogSNPPResult(1, 0, kSnppEntry, 1)) << name;
  }
  EXPECT_TRUE(fs::is_empty(work_dir_));
  EXPECT_TRUE(fs::is_empty(root_.path() / "logs"));
}

TEST_F(WorkFileTest, TapSendBlockTraces) {
  qvnx::eventlog::MemoryEventSink sink;
  // LogTAPSendBlock emits its trace texts under this mask bit. It is set just for the one call, so
  // the sink receives the four texts of that call, in the order they were sent.
  SetDebugMask(kTraceMessageLog);
  ASSERT_TRUE(log_.LogTAPSendBlock(3, 1, "555"));
  SetDebugMask(0);
  std::vector<std::string> texts;
  for (const auto& r : sink.WithId(1001)) texts.push_back(r.strings.at(0));
  EXPECT_EQ(texts, (std::vector<std::string>{"In LogTAPSendBlock()", "LogTAPSendBlock 1", "LogTAPSendBlock 2",
                                             "Leaving LogTAPSendBlock()"}));
}

}  // namespace
}  // namespace logtest
