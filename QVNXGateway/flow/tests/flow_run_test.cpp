// The message list and the call list together, as the dispatcher and its workers drive them; with the
// sanitizers on, a run must leave nothing behind.

#include <gtest/gtest.h>

#include <set>

#include "QVNXGateway/flow/call_list.h"
#include "QVNXGateway/flow/message_list.h"
#include "QVNXGateway/flow/tests/envelope_support.h"
#include "QVNXGateway/flow/tests/flow_test_support.h"
#include "QVNXGateway/log/message_log.h"
#include "common/statistics/message_statistics.h"
#include "platform/base/files.h"
#include "platform/sync/clock.h"
#include "tests/support/temp_root.h"

namespace {

using flow_test::LocalTime;

// The PIN decides what the simulated provider does with a page: 1 sends it, 2 fails it, 3 delays it
// once, 4 delays it every time.
std::string Device(int provider, int pin) {
  // Device(1, 3) gives "A/SNPP:provider1.example.com:444/3///0/0/0/ffffff/ffffff". The PIN comes
  // back as the page's PinList, which Pass reads, and the full hour masks keep the clock from
  // stopping a page.
  return "A/SNPP:provider" + std::to_string(provider) + ".example.com:444/" + std::to_string(pin) +
         "///0/0/0/ffffff/ffffff";
}

class FlowRunTest : public ::testing::Test {
 protected:
  // One dispatcher pass: held messages back into the queue, then every free call worked off.
  void Pass() {
    // Done first, so that messages whose hold is over get their calls in this same pass.
    messages_.ResubmitHeldMessages();
    while (CallRecord* call = calls_.GetNextSNPPCall()) {
      call->Taken = 1;
      // The distinct messages of this call. Several pages can belong to one message, which must be
      // checked and deleted once: after DeleteMessage the pointer may be dead.
      std::vector<MessageRecord*> held;
      for (auto& page : call->Pages) {
        if (page->Message != nullptr && std::find(held.begin(), held.end(), page->Message) == held.end()) {
          held.push_back(page->Message);
        }
      }
      // While WorkerCount is above zero the message does not count as complete, so it cannot be
      // freed while its pages are being worked on.
      for (MessageRecord* m : held) ++m->WorkerCount;
      for (auto& page : call->Pages) {
        // Pages that already have a result are left alone.
        if (page->Status == nullptr || *page->Status != kPagePending) continue;
        const std::string& pin = page->PinList;
        // insert reports true the first time a recipient is seen, so PIN 3 is delayed on its first
        // try and sent on the retry. Other PINs never reach the insert.
        bool delayedOnce = pin == "3" && delayedOnce_.insert(page->Recipient).second;
        *page->Status = pin == "1" ? kPageSent : pin == "2" ? 3006 : (pin == "4" || delayedOnce) ? kPageDelayed : kPageSent;
        *page->PageCount = 1;
      }
      // The counts must drop before the checks below, which would otherwise find every message
      // still in use.
      for (MessageRecord* m : held) --m->WorkerCount;
      for (MessageRecord* m : held) {
        // DeleteMessage either frees the message or, with a delayed recipient, moves it to the
        // held ones.
        if (messages_.CheckMessageCompletion(m) == 1) messages_.DeleteMessage(m);
      }
      calls_.DeleteCall(call);
    }
    // One second more than the 60-second hold, so a message delayed in this pass is due in the
    // next.
    clock_.AdvanceMs(61'000);
  }

  void AddEnvelope(const std::vector<std::string>& devices) {
    std::string text = "[envelope]\n";
    for (size_t i = 0; i < devices.size(); ++i) {
      text += "[recipient]\nname = Pager " + std::to_string(i) + "\naddress = PAGE:" + devices[i] + "\n";
    }
    text += "[content]\nsender = Ann <SMTP:ann@x>\nsubject = Lunch\nbody = At noon\n";
    auto envelope = flow_test::MakeEnvelope(text);
    ASSERT_EQ(messages_.SetDNList(*envelope), 0);
    MessageRecord* m = messages_.AddMessage(envelope, "id", "ENVELOPE.IPM");
    ASSERT_NE(m, nullptr);
    std::string ids;
    calls_.AddCalls("", "", m, ids);
    // If no recipient got a call, no worker would come by to finish the message, so completion is
    // checked here as well.
    if (messages_.CheckMessageCompletion(m) == 1) messages_.DeleteMessage(m);
  }

  qvnx::testing::TempRoot root_;
  flow_test::ScopedTimeZone tz_{"EST5"};
  qvnx::sync::FakeClock clock_{LocalTime(2024, 3, 5, 12, 0)};
  qvnx::sync::ScopedClock scoped_{&clock_};
  MessageStatistics statistics_{""};
  std::set<const RecipientRecord*> delayedOnce_;
  CallList calls_{root_.path() / "MessageID.dat"};
  // Declared last and so destroyed first: finishing the remaining messages still needs the
  // statistics and the call list.
  MessageList messages_{&statistics_, &calls_};
};

TEST_F(FlowRunTest, EveryRecipientEndsCountedOnce) {
  int recipients = 0;
  // The envelopes have one, two or three devices in turn plus one invalid address, so 2 + 3 + 4
  // recipients four times over make 36. The 12 single messages bring the total to 48.
  for (int i = 0; i < 12; ++i) {
    std::vector<std::string> devices;
    for (int r = 0; r <= i % 3; ++r) devices.push_back(Device(i % 4, 1 + (i + r) % 4));
    devices.push_back("X/not a device");
    recipients += static_cast<int>(devices.size());
    AddEnvelope(devices);
    MessageRecord* single = messages_.AddMessage("Reminder", "Bob", Device(9, 1 + i % 3), "Meeting");
    std::string ids;
    calls_.AddCalls("", "", single, ids);
    ++recipients;
  }
  // A PIN 4 recipient is delayed in each pass and fails at its tenth completion, so 12 passes are
  // enough to empty both lists.
  for (int pass = 0; pass < 12; ++pass) Pass();
  EXPECT_EQ(messages_.GetMessageCount() + messages_.GetHeldCount(), 0u);
  EXPECT_EQ(calls_.GetCallCount(), 0);
  StatisticsCounters counts = statistics_.GetCounters();
  EXPECT_EQ(counts.Recipients, recipients);
  // Delays are not counted on the way; a recipient counts when it ends as a success or a failure.
  EXPECT_EQ(counts.Successes + counts.Failures, recipients);
}

TEST_F(FlowRunTest, ShutdownInTheMiddleFreesEverything) {
  // PINs 4 and 3 are delayed, so this message is held after the pass; the next one fails with PIN
  // 2 and is finished.
  AddEnvelope({Device(1, 1), Device(1, 4), Device(2, 3)});
  AddEnvelope({Device(1, 2)});
  Pass();  // one held, the rest finished
  AddEnvelope({Device(3, 1)});  // still queued at shutdown
  EXPECT_EQ(messages_.GetHeldCount(), 1u);
  // The test stops here on purpose: the fixture's destructors must free the held message, the
  // queued one and its call.
  EXPECT_EQ(calls_.GetCallCount(), 1);
}

TEST_F(FlowRunTest, ResultLinesAndWorkFilesThroughTheMessageLog) {
  const std::filesystem::path dir = root_.path() / "logs";
  std::filesystem::create_directories(dir);
  MessageLog log("QVSV");
  log.Settings().Directory = dir.string();
  log.Settings().ProgressLogging = 1;
  log.Settings().ProgressLoggingDirectory = dir.string();
  log.SetWorkFilePrefix("SRV");
  calls_.SetLog(&log);
  messages_.SetMessageLog(&log);

  MessageRecord* m = messages_.AddMessage("Ann", "Bob", Device(1, 1), "Lunch at noon");
  std::string ids;
  calls_.AddCalls("", "", m, ids);
  // A new MessageID.dat starts at 1, and that number also names the work files below.
  ASSERT_EQ(ids, "1");
  std::string work;
  ASSERT_TRUE(qvnx::base::ReadWholeFile(log.WorkFileBase(1) + ".wrk", work));
  EXPECT_NE(work.find("Lunch at noon"), std::string::npos);

  Pass();
  // The .wrk file exists while the message is queued; once it is finished only the .log file
  // remains.
  EXPECT_FALSE(std::filesystem::exists(log.WorkFileBase(1) + ".wrk"));
  EXPECT_TRUE(std::filesystem::exists(log.WorkFileBase(1) + ".log"));
  std::string lines;
  ASSERT_TRUE(qvnx::base::ReadWholeFile(log.GetLogFileName(clock_.Now(), nullptr), lines));
  EXPECT_NE(lines.find("Bob"), std::string::npos);
  EXPECT_NE(lines.find("Lunch at noon"), std::string::npos);
  // The log is a local of this test and dies before the fixture's lists, so they must let go of it
  // here.
  calls_.SetLog(nullptr);
  messages_.SetMessageLog(nullptr);
}

}  // namespace
