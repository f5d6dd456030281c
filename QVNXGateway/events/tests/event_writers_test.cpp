/*
 * Checks the event writers and the message table through an in-memory sink that collects what is
 * written. The fixture tests also put "Debug" values in the registry and switch the source name to
 * see which key ReadDebugMask follows. The table tests look at the compiled-in rows and at the
 * finished texts of the service's own messages.
 */
#include "QVNXGateway/events/event_writers.h"

#include <gtest/gtest.h>

#include <set>

#include "QVNXGateway/events/message_table.h"
#include "platform/base/win32_error.h"
#include "platform/eventlog/eventlog.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::eventlog::EventRecord;
using qvnx::eventlog::MemoryEventSink;
using qvnx::registry::Hive;
using qvnx::registry::RegKey;

// The source name and mask outlive a single test, so they are put back both before and after each
// one. Without this, a mask left by one test would decide which traces the next one sees.
class EventWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDebugMask(0);
    SetEventSourceName("QuorvaneEX");
  }
  void TearDown() override {
    SetDebugMask(0);
    SetEventSourceName("QuorvaneEX");
  }

  // Writes "Debug" under the named service's Parameters key. A failed ASSERT leaves only this
  // helper; the calling test runs on.
  static void SetParameter(const char* service, const qvnx::registry::RegValue& debug) {
    RegKey key;
    ASSERT_EQ(key.Create(Hive::kLocalMachine,
                         std::string("SYSTEM\\CurrentControlSet\\Services\\") + service + "\\Parameters"),
              ERROR_SUCCESS);
    ASSERT_EQ(key.SetValue("Debug", debug), ERROR_SUCCESS);
  }

  qvnx::testing::TempRoot root_;
  MemoryEventSink sink_;
};

// The chosen message has two insertion places, so the text shows which strings arrived: a place
// without a string keeps its "%1" or "%2".
TEST_F(EventWriters, InsertionStringsAndTypes) {
  struct {
    const char* label;
    bool error;
    const char* first;
    const char* second;
    std::vector<std::string> strings;
    std::string text;
  } const cases[] = {
      {"no texts", true, nullptr, nullptr, {}, "The %1 service version %2 is starting."},
      {"first only", false, "Quorvane/sv", nullptr, {"Quorvane/sv"}, "The Quorvane/sv service version %2 is starting."},
      {"both", true, "Quorvane/ex", "10.0", {"Quorvane/ex", "10.0"}, "The Quorvane/ex service version 10.0 is starting."},
      {"second without first", true, nullptr, "10.0", {}, "The %1 service version %2 is starting."},
  };
  for (const auto& c : cases) {
    sink_.Clear();
    if (c.error) ReportErrorEvent(kEventServiceStarting, c.first, c.second);
    else ReportInfoEvent(kEventServiceStarting, c.first, c.second);
    std::vector<EventRecord> records = sink_.Records();
    // Stops the test here if nothing was written, since the lines below read records[0].
    ASSERT_EQ(records.size(), 1u) << c.label;
    // The message identifier is the same in every case, so the type must come from the function
    // called and not from the severity bits.
    EXPECT_EQ(records[0].type, c.error ? qvnx::eventlog::kError : qvnx::eventlog::kInformation) << c.label;
    EXPECT_EQ(records[0].category, 0) << c.label;
    EXPECT_EQ(records[0].message_id, kEventServiceStarting) << c.label;
    // The low 16 bits of 0x40000409 are 0x409, which is 1033.
    EXPECT_EQ(records[0].event_id, 1033) << c.label;
    EXPECT_EQ(records[0].source, "QuorvaneEX") << c.label;
    EXPECT_EQ(records[0].strings, c.strings) << c.label;
    EXPECT_EQ(records[0].text, c.text) << c.label;
  }
}

// The masks cover no bits, one bit, two bits and all bits. With kTraceTap and kTraceSmtp set the
// mask is 4097, which shares no bit with kTraceTapDetail (2), so being close to a set bit is not
// enough.
TEST_F(EventWriters, TraceFollowsTheMask) {
  struct {
    uint32_t mask;
    uint32_t category;
    bool written;
  } const cases[] = {
      {0, kTraceAlways, true},         {0, kTraceService, false},         {0, kTraceTap, false},
      {0x200, kTraceService, true},    {0x200, kTraceDispatcher, false},  {0x200, kTraceSmpp, false},
      {0x200, kTraceAlways, true},     {0xFFFFFFFF, kTraceReminders, true}, {kTraceTap | kTraceSmtp, kTraceSmtp, true},
      {kTraceTap | kTraceSmtp, kTraceTapDetail, false},
  };
  for (const auto& c : cases) {
    sink_.Clear();
    SetDebugMask(c.mask);
    TraceEvent(c.category, "CallThread::Run entry");
    std::vector<EventRecord> records = sink_.Records();
    ASSERT_EQ(records.size(), c.written ? 1u : 0u) << "mask " << c.mask << " category " << c.category;
    // IsTraceOn has to agree with what was really written, because callers use it to skip building
    // texts.
    EXPECT_EQ(IsTraceOn(c.category), c.written);
    if (!c.written) continue;
    EXPECT_EQ(records[0].type, qvnx::eventlog::kAuditSuccess);
    EXPECT_EQ(records[0].category, 0);
    EXPECT_EQ(records[0].message_id, kEventText);
    EXPECT_EQ(records[0].event_id, 1001);
    EXPECT_EQ(records[0].text, "CallThread::Run entry");
  }
}

TEST_F(EventWriters, SourceSwitchChangesTheSourceAndTheMaskKey) {
  SetParameter("QuorvaneEX", qvnx::registry::DwordValue(0x200));
  SetParameter("QuorvaneSV", qvnx::registry::DwordValue(0x40));

  // This read also turns on bit 0x200, which the kTraceService trace on the next line needs in
  // order to be written.
  EXPECT_EQ(ReadDebugMask(), 0x200u);
  TraceEvent(kTraceService, "In WinMain");
  SetEventSourceName("QuorvaneSV");
  EXPECT_EQ(GetEventSourceName(), "QuorvaneSV");
  // The new mask 0x40 no longer has the service bit, yet the information event below is still
  // written, as only traces are filtered.
  EXPECT_EQ(ReadDebugMask(), 0x40u);
  ReportInfoEvent(kEventServiceStarting, "Quorvane/sv", "10.0");

  std::vector<EventRecord> records = sink_.Records();
  // Two mask notices, one trace and one start event, in the order of the calls.
  ASSERT_EQ(records.size(), 4u);
  struct {
    const char* source;
    qvnx::eventlog::EventType type;
    uint16_t id;
    const char* text;
  } const want[] = {
      {"QuorvaneEX", qvnx::eventlog::kInformation, 1001, "Setting debug level to 200"},
      {"QuorvaneEX", qvnx::eventlog::kAuditSuccess, 1001, "In WinMain"},
      {"QuorvaneSV", qvnx::eventlog::kInformation, 1001, "Setting debug level to 40"},
      {"QuorvaneSV", qvnx::eventlog::kInformation, 1033, "The Quorvane/sv service version 10.0 is starting."},
  };
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(records[i].source, want[i].source) << i;
    EXPECT_EQ(records[i].type, want[i].type) << i;
    EXPECT_EQ(records[i].event_id, want[i].id) << i;
    EXPECT_EQ(records[i].text, want[i].text) << i;
  }
}

TEST_F(EventWriters, MaskKeptWhenTheStandaloneKeyHasNoDebugValue) {
  SetParameter("QuorvaneEX", qvnx::registry::DwordValue(0x1004));
  ASSERT_EQ(ReadDebugMask(), 0x1004u);
  SetEventSourceName("QuorvaneSV");
  // Drops the notice of the first read, so the empty checks below speak only of the reads that
  // follow.
  sink_.Clear();

  // No key at all, then a key without "Debug", then "Debug" of another type: the mask stays.
  EXPECT_EQ(ReadDebugMask(), 0x1004u);
  RegKey key;
  ASSERT_EQ(key.Create(Hive::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\QuorvaneSV\\Parameters"),
            ERROR_SUCCESS);
  EXPECT_EQ(ReadDebugMask(), 0x1004u);
  // If the string "512" were converted, the mask would become 0x200; the unchanged 0x1004 shows
  // that it is not.
  SetParameter("QuorvaneSV", qvnx::registry::RegValue{qvnx::registry::REG_SZ, "512"});
  EXPECT_EQ(ReadDebugMask(), 0x1004u);
  EXPECT_TRUE(sink_.Records().empty());

  // A zero value switches tracing off, without the notice.
  SetParameter("QuorvaneSV", qvnx::registry::DwordValue(0));
  // A stored 0 is a valid value and replaces the mask, unlike a missing one.
  EXPECT_EQ(ReadDebugMask(), 0u);
  EXPECT_EQ(GetDebugMask(), 0u);
  EXPECT_TRUE(sink_.Records().empty());
}

TEST(MessageTable, IdentifiersAreWellFormedAndUnique) {
  std::set<uint32_t> seen;
  for (const auto& m : GatewayMessageTable()) {
    // The shift leaves the two severity bits: 0x40000409 gives 1 and 0xC00003E9 gives 3.
    uint32_t severity = m.id >> 30;
    EXPECT_TRUE(severity == 1 || severity == 3) << std::hex << m.id;
    EXPECT_EQ(m.id & 0x3FFF0000u, 0u) << "customer, reserved or facility bits set in " << std::hex << m.id;
    // insert reports false in second when the identifier is already in the set.
    EXPECT_TRUE(seen.insert(m.id).second) << "duplicate " << std::hex << m.id;
    std::string_view text = m.text;
    // The size test comes first because size() - 2 would wrap around for a shorter text.
    EXPECT_TRUE(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") << std::hex << m.id;
  }
  // Each named constant needs a row of its own in the table, or its event would have no text
  // there.
  for (uint32_t id : {kEventText, kEventServiceStarting, kEventServiceStarted, kEventServiceStopping,
                      kEventServiceStopped, kEventServiceRunning, kEventRequestsQueued}) {
    EXPECT_TRUE(seen.count(id)) << std::hex << id;
  }
}

// Runs without the fixture and relies on neither the mask nor the source name: information events
// ignore the mask, and only the text is compared.
TEST(MessageTable, ServiceTexts) {
  MemoryEventSink sink;
  struct {
    uint32_t id;
    const char* text;
  } const cases[] = {
      {kEventServiceStarted, "The Quorvane/ex service started successfully."},
      {kEventServiceStopping, "The Quorvane/ex service is stopping."},
      {kEventServiceStopped, "The Quorvane/ex service stopped successfully."},
      {kEventServiceRunning, "The Quorvane/ex service is still running."},
      {kEventRequestsQueued, "The Quorvane/ex service has detected text message requests in its queue."},
  };
  for (const auto& c : cases) {
    sink.Clear();
    ReportInfoEvent(c.id, "Quorvane/ex");
    ASSERT_EQ(sink.Records().size(), 1u);
    EXPECT_EQ(sink.Records()[0].text, c.text);
  }
}

}  // namespace
