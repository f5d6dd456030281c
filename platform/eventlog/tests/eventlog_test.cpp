#include "platform/eventlog/eventlog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/base/files.h"
#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_root.h"

namespace qvnx::eventlog {
namespace {

namespace fs = std::filesystem;
using qvnx::testing::TempRoot;

const MessageText kTexts[] = {
    {0xC00003E9, "%1\r\n"},
    {0x40000409, "The %1 service version %2 is starting.\r\n"},
    {0xC0000100, "100%% done, %1!s! then %2, %n%1 again%0 and nothing after"},
    {0xC0000101, "%12|%1"},
};

class EventLog : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMessageTable(kTexts);
    ::setenv("QVNX_SYSLOG", "off", 1);
  }
  void TearDown() override { ::unsetenv("QVNX_SYSLOG"); }
};

TEST_F(EventLog, FormatsInsertsAsTheEventViewerDoes) {
  std::vector<std::string> twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back("s" + std::to_string(i));
  struct {
    uint32_t id;
    std::vector<std::string> strings;
    std::string want;
  } const cases[] = {
      {0xC00003E9, {"In WinMain"}, "In WinMain"},
      {0xC00003E9, {"keeps %2 and %% as given"}, "keeps %2 and %% as given"},
      {0xC00003E9, {}, "%1"},
      {0x40000409, {"Quorvane/sv", "10.0"}, "The Quorvane/sv service version 10.0 is starting."},
      {0x40000409, {"Quorvane/sv"}, "The Quorvane/sv service version %2 is starting."},
      {0xC0000100, {"a", "b"}, "100% done, a then b, \r\na again"},
      {0xC0000101, twelve, "s12|s1"},
      {0xC0000FFF, {"x", "y"}, "The description for Event ID (4095) cannot be found. "
                               "The following information is part of the event: x, y."},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatEventText(c.id, c.strings), c.want) << base::HexLower(c.id);
}

TEST_F(EventLog, ApplicationLogGetsOneLinePerEvent) {
  TempRoot root;
  ASSERT_TRUE(ReportEvent("QuorvaneEX", kAuditSuccess, 0, 0xC00003E9, {"line one\r\nline two"}));
  ASSERT_TRUE(ReportEvent("QuorvaneSV", kError, 3, 0x40000409, {"caf\xE9", "10.0"}));
  ASSERT_TRUE(ReportEvent("QuorvaneSV", kWarning, 0, 0xC00003E9, {"w"}));
  ASSERT_TRUE(ReportEvent("QuorvaneSV", kInformation, 0, 0xC00003E9, {"i"}));
  std::string text;
  ASSERT_TRUE(base::ReadWholeFile(root.path() / "eventlog" / "Application.log", text));
  std::vector<std::string> lines = base::Split(text, '\n');
  ASSERT_EQ(lines.size(), 5u) << text;
  EXPECT_EQ(lines.back(), "");
  const char* const want[] = {
      "\tQuorvaneEX\tAudit Success\t0\t1001\tline one  line two\r",
      "\tQuorvaneSV\tError\t3\t1033\tThe caf\xC3\xA9 service version 10.0 is starting.\r",
      "\tQuorvaneSV\tWarning\t0\t1001\tw\r",
      "\tQuorvaneSV\tInformation\t0\t1001\ti\r",
  };
  for (size_t i = 0; i < 4; ++i) {
    // "YYYY-MM-DD HH:MM:SS" then the fields.
    ASSERT_GT(lines[i].size(), 19u);
    EXPECT_EQ(lines[i][4], '-');
    EXPECT_EQ(lines[i][13], ':');
    EXPECT_EQ(lines[i].substr(19), want[i]);
  }
}

TEST_F(EventLog, ConcurrentWritersKeepLinesWhole) {
  TempRoot root;
  constexpr int kThreads = 4, kEach = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        const std::string text(200, static_cast<char>('a' + t));
        EXPECT_TRUE(ReportEvent("QuorvaneSV", kInformation, 0, 0xC00003E9, {text}));
      }
    });
  }
  for (auto& t : threads) t.join();
  std::string text;
  ASSERT_TRUE(base::ReadWholeFile(root.path() / "eventlog" / "Application.log", text));
  std::vector<std::string> lines = base::Split(text, '\n');
  ASSERT_EQ(lines.size(), kThreads * kEach + 1u);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& l = lines[i];
    ASSERT_GE(l.size(), 201u);
    std::string tail = l.substr(l.size() - 201);
    EXPECT_EQ(tail, std::string(200, tail[0]) + "\r") << l;
  }
}

TEST_F(EventLog, UnwritableLogReportsFailure) {
  TempRoot root;
  fs::create_directories(root.path() / "eventlog" / "Application.log");
  EXPECT_FALSE(ReportEvent("QuorvaneSV", kError, 0, 0xC00003E9, {"lost"}));
}

TEST_F(EventLog, MemorySinksNestAndRestore) {
  TempRoot root;
  {
    MemoryEventSink outer;
    EXPECT_TRUE(ReportEvent("A", kError, 0, 0xC00003E9, {"one"}));
    {
      MemoryEventSink inner;
      EXPECT_TRUE(ReportEvent("B", kInformation, 7, 0x40000409, {"x", "y"}));
      std::vector<EventRecord> records = inner.Records();
      ASSERT_EQ(records.size(), 1u);
      const EventRecord& r = records[0];
      EXPECT_EQ(r.source, "B");
      EXPECT_EQ(r.type, kInformation);
      EXPECT_EQ(r.category, 7);
      EXPECT_EQ(r.message_id, 0x40000409u);
      EXPECT_EQ(r.event_id, 1033);
      EXPECT_EQ(r.strings, (std::vector<std::string>{"x", "y"}));
      EXPECT_EQ(r.text, "The x service version y is starting.");
    }
    EXPECT_TRUE(ReportEvent("A", kError, 0, 0xC00003E9, {"two"}));
    EXPECT_EQ(outer.Records().size(), 2u);
    EXPECT_EQ(outer.WithId(1001).size(), 2u);
    EXPECT_TRUE(outer.WithId(1033).empty());
    outer.Clear();
    EXPECT_TRUE(outer.Records().empty());
  }
  // Back to the default sink: the file.
  EXPECT_TRUE(ReportEvent("A", kError, 0, 0xC00003E9, {"three"}));
  EXPECT_TRUE(fs::exists(root.path() / "eventlog" / "Application.log"));
}

TEST_F(EventLog, SourcesAreRegisteredInTheRegistry) {
  TempRoot root;
  ASSERT_EQ(RegisterEventSource("QuorvaneSV", "/opt/q/program/qvnxgateway"), ERROR_SUCCESS);
  registry::RegKey key;
  ASSERT_EQ(key.Open(registry::Hive::kLocalMachine,
                     "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\QuorvaneSV"),
            ERROR_SUCCESS);
  registry::RegValue file;
  ASSERT_EQ(key.QueryValue("EventMessageFile", file), ERROR_SUCCESS);
  EXPECT_EQ(file.type, registry::REG_EXPAND_SZ);
  EXPECT_EQ(file.data, "/opt/q/program/qvnxgateway");
  uint32_t types = 0;
  ASSERT_EQ(key.QueryDword("TypesSupported", types), ERROR_SUCCESS);
  EXPECT_EQ(types, 7u);
  EXPECT_EQ(RemoveEventSource("quorvanesv"), ERROR_SUCCESS);
  EXPECT_EQ(key.Open(registry::Hive::kLocalMachine, EventSourceKeyPath("QuorvaneSV")), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RemoveEventSource("QuorvaneSV"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegisterEventSource("", "x"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegisterEventSource("a\\b", "x"), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace qvnx::eventlog
