/*
 * Exercises how the message list finishes messages, with the tests playing the engine by setting
 * recipient statuses themselves. A complete message goes to DeleteMessage, which counts, logs and
 * reports it and then either frees it or holds it for its delayed recipients. Once the fake clock
 * reaches HoldUntil, ResubmitHeldMessages queues those recipients again. The hooks note statuses
 * as they run, because a finished message is gone by the time a test could look at it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "QVNXGateway/flow/call_list.h"
#include "QVNXGateway/flow/message_list.h"
#include "QVNXGateway/flow/tests/envelope_support.h"
#include "QVNXGateway/flow/tests/flow_test_support.h"
#include "common/statistics/message_statistics.h"
#include "platform/sync/clock.h"
#include "tests/support/temp_root.h"

namespace {

using flow_test::LocalTime;

// Delivery hours 09:00 to 17:59 on weekdays, every hour at the weekend.
constexpr const char* kOfficeHours = "A/SNPP:paging.example.com:444/1234///0/0/0/3fe00/ffffff";
// The last two fields are hour masks, weekdays and then weekend, with bit 0 for midnight: 3fe00
// has bits 9 to 17 set, ffffff all 24.
constexpr const char* kAlways = "A/SNPP:paging.example.com:444/1234///0/0/0/ffffff/ffffff";
// The same hours on a numeric device.
constexpr const char* kNumericOfficeHours = "N/5551234/1234/0/0//0/3fe00/ffffff";

class CompletionTest : public ::testing::Test {
 protected:
  CompletionTest() {
    hooks_.LogMessage = [this](const MessageRecord& m) { logged_.push_back(Statuses(m)); };
    hooks_.SendDeliveryReports = [this](const MessageRecord& m) {
      ++reports_;
      // Only recipient 0 is noted, so a test that checks the text or the status puts the
      // interesting recipient first.
      list_.GetRecipientNDRMessage(&m, 0, ndrText_);
      reportStatus_ = GetRecipientStatus(&m, 0);
    };
    // A test that changes hooks_ later hands it to the list again.
    list_.SetHooks(hooks_);
  }

  static std::vector<int32_t> Statuses(const MessageRecord& m) {
    std::vector<int32_t> statuses;
    for (const auto& r : m.Recipients) statuses.push_back(r->Status.load());
    return statuses;
  }

  void SetNow(time_t t) { clock_.SetNow(t); }
  StatisticsCounters Counts() const { return statistics_.GetCounters(); }

  // A message from an envelope (so that reports are sent) with these device addresses.
  MessageRecord* AddEnvelopeMessage(const std::vector<std::string>& addresses) {
    std::string description = "[envelope]\n";
    for (size_t i = 0; i < addresses.size(); ++i) {
      description += "[recipient]\nname = R" + std::to_string(i) + "\naddress = PAGE:" + addresses[i] + "\n";
    }
    description += "[content]\nsender = Ann <SMTP:ann@x>\nsubject = s\nbody = b\n";
    auto envelope = flow_test::MakeEnvelope(description);
    list_.SetDNList(*envelope);
    // Nothing is queued here: the recipients stay pending, without a call, until the test sets
    // their status or adds calls itself.
    return list_.AddMessage(envelope, "id", "ENVELOPE.IPM");
  }

  // Plays the worker: the call of the message's only page is taken out and deleted.
  void FinishCall() {
    // The page's status is not touched; the test sets the outcome itself.
    CallRecord* call = calls_.GetNextSNPPCall();
    ASSERT_NE(call, nullptr);
    calls_.DeleteCall(call);
  }

  qvnx::testing::TempRoot root_;
  flow_test::ScopedTimeZone tz_{"EST5"};
  qvnx::sync::FakeClock clock_{LocalTime(2024, 3, 5, 12, 0)};  // a Tuesday
  qvnx::sync::ScopedClock scoped_{&clock_};
  MessageStatistics statistics_{""};
  // What the hooks saw; declared before the lists, which report to them until they are destroyed.
  MessageListHooks hooks_;
  std::vector<std::vector<int32_t>> logged_;
  int reports_ = 0;
  std::string ndrText_;
  int32_t reportStatus_ = 99;
  CallList calls_{root_.path() / "MessageID.dat"};
  MessageList list_{&statistics_, &calls_};
};

TEST_F(CompletionTest, FinishedMessageIsCountedLoggedReportedAndFreed) {
  MessageRecord* m = AddEnvelopeMessage({kAlways, kAlways});
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(list_.CheckMessageCompletion(m), 0);  // both pending
  m->Recipients[0]->Status = kPageSent;
  EXPECT_EQ(list_.CheckMessageCompletion(m), 0);
  m->Recipients[1]->Status = 1010;  // an engine's failure event
  m->WorkerCount = 1;
  EXPECT_EQ(list_.CheckMessageCompletion(m), 0);  // a call thread still holds pages
  m->WorkerCount = 0;
  // No recipient is pending and no worker holds the message, the two conditions for completion.
  ASSERT_EQ(list_.CheckMessageCompletion(m), 1);
  list_.DeleteMessage(m);
  EXPECT_EQ(Counts().Recipients, 2);
  EXPECT_EQ(Counts().Successes, 1);
  EXPECT_EQ(Counts().Failures, 1);
  // 0 is kPageSent; a code such as 1010 is logged as it is and counted as a failure.
  EXPECT_EQ(logged_, (std::vector<std::vector<int32_t>>{{0, 1010}}));
  EXPECT_EQ(reports_, 1);
  EXPECT_EQ(list_.GetMessageCount(), 0u);
  EXPECT_EQ(list_.GetHeldCount(), 0u);

  // No reports for a message without an envelope, nor with the send-NDR setting off.
  MessageRecord* single = list_.AddMessage("a", "b", kAlways, "t");
  single->Recipients[0]->Status = kPageFailed;
  list_.DeleteMessage(single);
  list_.SetFormatOptions("%m", "", 0, 0);
  MessageRecord* quiet = AddEnvelopeMessage({kAlways});
  quiet->Recipients[0]->Status = kPageSent;
  list_.DeleteMessage(quiet);
  EXPECT_EQ(reports_, 1);
  // The two messages without a report are logged all the same.
  EXPECT_EQ(logged_.size(), 3u);
  EXPECT_EQ(list_.CheckMessageCompletion(nullptr), 0);
}

TEST_F(CompletionTest, MessagesCompletedTogetherAreReportedSideBySideAndFinishedAsEachAlone) {
  MessageRecord* sent = AddEnvelopeMessage({kAlways});
  MessageRecord* failed = AddEnvelopeMessage({kAlways});
  MessageRecord* held = AddEnvelopeMessage({kAlways, kAlways});
  sent->Recipients[0]->Status = kPageSent;
  failed->Recipients[0]->Status = kPageFailed;
  held->Recipients[0]->Status = kPageDelayed;
  held->Recipients[1]->Status = kPageSent;
  // Each report waits until all three are being written: one after the other, none would see the others.
  std::mutex mu;
  std::condition_variable cv;
  size_t inside = 0;
  int metAll = 0;
  std::map<const MessageRecord*, std::vector<int32_t>> reported;
  hooks_.SendDeliveryReports = [&](const MessageRecord& m) {
    // The reports run on several threads at once, so the shared map and counters need the lock.
    std::unique_lock<std::mutex> lock(mu);
    reported[&m] = Statuses(m);
    ++inside;
    cv.notify_all();
    // Waiting releases the lock and lets the other reports in. If they ran one after the other,
    // the first two would time out with inside at 1 and 2, and metAll would end at 1 and not hang
    // the test.
    if (cv.wait_for(lock, std::chrono::seconds(30), [&] { return inside == 3; })) ++metAll;
  };
  list_.SetHooks(hooks_);

  list_.DeleteMessages({sent, failed, held});
  EXPECT_EQ(metAll, 3);
  const std::map<const MessageRecord*, std::vector<int32_t>> wanted = {
      {sent, {kPageSent}}, {failed, {kPageFailed}}, {held, {kPageDelayed, kPageSent}}};
  // The reports still see the held message's second recipient as sent; it is marked as already
  // reported only afterwards.
  EXPECT_EQ(reported, wanted);
  // Logged in the order given, counted, and the held message kept with its reported recipient marked.
  EXPECT_EQ(logged_, (std::vector<std::vector<int32_t>>{{0}, {-1}, {-3, 0}}));
  // One recipient each of sent and failed, and the sent one of held. The delayed recipient is not
  // counted until it has a final result.
  EXPECT_EQ(Counts().Recipients, 3);
  EXPECT_EQ(Counts().Successes, 2);
  EXPECT_EQ(list_.GetMessageCount(), 0u);
  ASSERT_EQ(list_.GetHeldCount(), 1u);
  EXPECT_EQ(held->Recipients[1]->Status.load(), kPageAlreadyReported);
  hooks_.SendDeliveryReports = nullptr;  // the held message is finished at the end, after this test's locals
  list_.SetHooks(hooks_);
}

TEST_F(CompletionTest, ReportsLeftForLaterAreWrittenByWriteReportsAndAHeldMessagesAtOnce) {
  MessageRecord* sent = AddEnvelopeMessage({kAlways});
  MessageRecord* held = AddEnvelopeMessage({kAlways, kAlways});
  MessageRecord* single = list_.AddMessage("a", "b", kAlways, "t");  // no envelope: no report
  sent->Recipients[0]->Status = kPageSent;
  held->Recipients[0]->Status = kPageDelayed;
  held->Recipients[1]->Status = kPageFailed;
  single->Recipients[0]->Status = kPageSent;

  MessageList::Finished later;
  // With the second argument, finished messages are handed over in later and their reports are
  // left to the caller.
  list_.DeleteMessages({sent, held, single}, &later);
  // Out of the list, counted and logged; only the held message, which stays, is reported already.
  EXPECT_EQ(list_.GetMessageCount(), 0u);
  EXPECT_EQ(list_.GetHeldCount(), 1u);
  EXPECT_EQ(logged_, (std::vector<std::vector<int32_t>>{{0}, {-3, -1}, {0}}));
  EXPECT_EQ(Counts().Recipients, 3);
  // The held message cannot wait: its recipients are marked and queued again, so its report is
  // written before the call returns.
  EXPECT_EQ(reports_, 1);
  EXPECT_EQ(reportStatus_, kPageDelayed);
  ASSERT_FALSE(later.empty());

  list_.WriteReports(std::move(later));
  // Two and not three, because the message without an envelope adds no report.
  EXPECT_EQ(reports_, 2);
  EXPECT_EQ(reportStatus_, kPageSent);
}

TEST_F(CompletionTest, DelayedRecipientHoldsTheMessageUntilItsRetry) {
  const time_t start = clock_.Now();
  MessageRecord* m = AddEnvelopeMessage({kAlways, kAlways});
  m->Recipients[0]->Status = kPageDelayed;
  m->Recipients[1]->Status = kPageSent;
  list_.DeleteMessage(m);
  EXPECT_EQ(list_.GetHeldCount(), 1u);
  EXPECT_EQ(m->HoldCount, 1);
  EXPECT_EQ(m->HoldUntil, start + 60);
  EXPECT_EQ(m->Recipients[0]->Status.load(), kPageDelayed);
  EXPECT_EQ(m->Recipients[1]->Status.load(), kPageAlreadyReported);
  // The delayed recipient is counted when it is finished, so that a retry does not count it twice.
  EXPECT_EQ(Counts().Recipients, 1);  // only the sent one

  // One second early nothing happens; at exactly HoldUntil the message is due.
  SetNow(start + 59);
  list_.ResubmitHeldMessages();
  EXPECT_EQ(list_.GetHeldCount(), 1u);
  EXPECT_EQ(calls_.GetCallCount(), 0);

  SetNow(start + 60);
  list_.ResubmitHeldMessages();
  EXPECT_EQ(list_.GetHeldCount(), 0u);
  EXPECT_EQ(list_.GetMessageCount(), 1u);
  ASSERT_EQ(calls_.GetCallCount(), 1);  // only the delayed recipient gets a call
  // The retry starts afresh, pending and with a new page, while the recipient already reported
  // gets neither.
  EXPECT_EQ(m->Recipients[0]->Status.load(), kPagePending);
  ASSERT_NE(m->Recipients[0]->Page, nullptr);
  EXPECT_EQ(m->Recipients[1]->Page, nullptr);

  m->Recipients[0]->Status = kPageSent;
  ASSERT_EQ(list_.CheckMessageCompletion(m), 1);
  list_.DeleteMessage(m);
  // The test set the result by hand, so the call queued by the resubmission is still there and is
  // taken out now.
  FinishCall();
  EXPECT_EQ(Counts().Recipients, 2);
  EXPECT_EQ(Counts().Successes, 2);
  // The second completion logs the earlier recipient as -4, kPageAlreadyReported, which keeps it
  // out of the counts: the total is 2, not 3.
  EXPECT_EQ(logged_, (std::vector<std::vector<int32_t>>{{-3, 0}, {0, -4}}));
  EXPECT_EQ(list_.GetMessageCount() + list_.GetHeldCount(), 0u);
}

TEST_F(CompletionTest, TwoDelayedRecipientsHoldSixtySeconds) {
  MessageRecord* m = AddEnvelopeMessage({kAlways, kOfficeHours});
  m->Recipients[0]->Status = kPageDelayed;
  m->Recipients[1]->Status = kPageDelayed;
  list_.DeleteMessage(m);
  // One hold serves the whole message: two delayed recipients wait 60 seconds, not 120.
  EXPECT_EQ(m->HoldUntil, clock_.Now() + 60);
}

TEST_F(CompletionTest, OutsideHoursWithAutoResubmitWaitsForTheNextAllowedHour) {
  list_.SetFormatOptions("%m", "", 1, 1);
  struct Row {
    const char* label;
    time_t completion;
    // The weekday mask opens at 9, the weekend mask at midnight. Friday 20:15 therefore waits only
    // until Saturday 00:00, and Monday 03:30 until 09:00 the same day.
    time_t want;
  } rows[] = {
      {"Tuesday evening", LocalTime(2024, 3, 5, 20, 15), LocalTime(2024, 3, 6, 9, 0)},
      {"Friday evening", LocalTime(2024, 3, 8, 20, 15), LocalTime(2024, 3, 9, 0, 0)},
      {"Monday early", LocalTime(2024, 3, 4, 3, 30), LocalTime(2024, 3, 4, 9, 0)},
  };
  for (const Row& r : rows) {
    for (const char* address : {kOfficeHours, kNumericOfficeHours}) {
      SCOPED_TRACE(std::string(r.label) + " " + address);
      SetNow(r.completion);
      MessageRecord* m = AddEnvelopeMessage({address});
      m->Recipients[0]->Status = kPageOutsideHours;
      list_.DeleteMessage(m);
      // Outside hours is turned into delayed, which is what makes the list hold the message and
      // not fail it.
      EXPECT_EQ(m->Recipients[0]->Status.load(), kPageDelayed);
      EXPECT_EQ(m->HoldUntil, r.want);
      EXPECT_EQ(m->HoldCount, 1);
    }
  }
  EXPECT_EQ(Counts().Recipients, 0);
  // Three times with two addresses each; none is finished, so none is counted.
  EXPECT_EQ(list_.GetHeldCount(), 6u);
}

// A numeric device outside its hours is held until its next allowed hour, and its resubmission finds it
// inside them: it is not resubmitted every second until the hold limit fails it.
TEST_F(CompletionTest, NumericDeviceOutsideItsHoursIsSentWhenItsHoursBegin) {
  list_.SetFormatOptions("%m", "", 1, 1);
  SetNow(LocalTime(2024, 3, 5, 20, 15));
  MessageRecord* m = AddEnvelopeMessage({kNumericOfficeHours});
  std::string ids;
  calls_.AddCalls("", "", m, ids);
  // AddCalls itself finds the hour closed and queues no call, so the message is complete at once.
  ASSERT_EQ(m->Recipients[0]->Status.load(), kPageOutsideHours);
  ASSERT_EQ(list_.CheckMessageCompletion(m), 1);
  list_.DeleteMessage(m);
  // Ten checks a second apart must leave the hold alone. Each early resubmission would raise
  // HoldCount, and the tenth completion fails the recipient.
  for (int second = 1; second <= 10; ++second) {
    clock_.AdvanceMs(1000);
    list_.ResubmitHeldMessages();
  }
  ASSERT_EQ(list_.GetHeldCount(), 1u);
  EXPECT_EQ(m->HoldCount, 1);
  EXPECT_EQ(calls_.GetCallCount(), 0);

  // The first second of the allowed hour: AddCalls now accepts the page.
  SetNow(LocalTime(2024, 3, 6, 9, 0));
  list_.ResubmitHeldMessages();
  EXPECT_EQ(list_.GetHeldCount(), 0u);
  EXPECT_EQ(m->Recipients[0]->Status.load(), kPagePending);
  EXPECT_EQ(calls_.GetCallCount(), 1);
  EXPECT_EQ(Counts().Failures, 0);
}

TEST_F(CompletionTest, OutsideHoursWithoutAutoResubmitFailsWithTheNextAllowedHour) {
  SetNow(LocalTime(2024, 3, 5, 20, 15));
  MessageRecord* m = AddEnvelopeMessage({kOfficeHours});
  m->Recipients[0]->Status = kPageOutsideHours;
  list_.DeleteMessage(m);
  EXPECT_EQ(list_.GetHeldCount(), 0u);
  // Without the resubmit option the fixture's list treats outside hours as a final failure.
  EXPECT_EQ(Counts().Failures, 1);
  EXPECT_EQ(reportStatus_, kPageOutsideHours);
  // The date is the start of the next open hour, in local time; -0500 comes from the zone EST5.
  EXPECT_EQ(ndrText_, "This recipient is not accepting messages until Wednesday, March 06 at 09AM -0500");

  // Masks that allow no hour: the plain explanation.
  MessageRecord* never = AddEnvelopeMessage({"A/SNPP:h/1///0/0/0/0/0"});
  never->Recipients[0]->Status = kPageOutsideHours;
  list_.DeleteMessage(never);
  EXPECT_EQ(ndrText_, "This recipient has requested not to be messaged at this time.");
}

TEST_F(CompletionTest, TenthCompletionFailsTheDelayedRecipients) {
  MessageRecord* m = list_.AddMessage("a", "b", kAlways, "t");
  ASSERT_NE(m, nullptr);
  m->Recipients[0]->Status = kPageDelayed;
  // Nine completions end in a hold; the tenth, after the loop, must not.
  for (int hold = 1; hold <= 9; ++hold) {
    list_.DeleteMessage(m);
    ASSERT_EQ(list_.GetHeldCount(), 1u) << hold;
    ASSERT_EQ(m->HoldCount, hold);
    // Exactly the hold time, which is enough for the message to be due.
    clock_.AdvanceMs(60'000);
    list_.ResubmitHeldMessages();
    ASSERT_EQ(m->Recipients[0]->Status.load(), kPagePending);
    // Each resubmission queues a new call, which has to go before the next round.
    FinishCall();
    m->Recipients[0]->Status = kPageDelayed;  // the provider delayed it again
  }
  list_.DeleteMessage(m);
  EXPECT_EQ(list_.GetHeldCount() + list_.GetMessageCount(), 0u);
  EXPECT_EQ(Counts().Failures, 1);
  EXPECT_EQ(logged_.size(), 10u);
  // The status becomes failed before the message is logged, so the last entry shows -1 where the
  // nine before it show a delay.
  EXPECT_EQ(logged_.back(), std::vector<int32_t>{kPageFailed});
}

TEST_F(CompletionTest, ResubmittedMessageOutsideItsHoursStillCompletes) {
  // Delayed at 17:59 on a Tuesday; the retry at 18:00 falls outside the recipient's hours.
  SetNow(LocalTime(2024, 3, 5, 17, 59, 30));
  MessageRecord* m = AddEnvelopeMessage({kOfficeHours});
  m->Recipients[0]->Status = kPageDelayed;
  list_.DeleteMessage(m);
  // Exactly 60 seconds later, so the hold is over, but bit 17 was the last open hour.
  SetNow(LocalTime(2024, 3, 5, 18, 0, 30));
  list_.ResubmitHeldMessages();
  EXPECT_EQ(calls_.GetCallCount(), 0);
  // No call was queued, so no worker will ever finish this message; ResubmitHeldMessages has to
  // complete it itself.
  EXPECT_EQ(list_.GetMessageCount() + list_.GetHeldCount(), 0u);
  EXPECT_EQ(Counts().Failures, 1);
  EXPECT_EQ(reportStatus_, kPageOutsideHours);
}

TEST_F(CompletionTest, NextAllowedTime) {
  RecipientRecord r;
  struct Row {
    const char* address;
    time_t now;
    // The result is the start of an allowed hour, so 10:42:17 in an open hour gives 10:00, and 0
    // means that no hour is allowed. Weekend mask 1 opens midnight only: from Tuesday, March 5 the
    // answer is Saturday, March 9 at 00:00.
    int64_t want;
  } rows[] = {
      {kOfficeHours, LocalTime(2024, 3, 5, 10, 42, 17), LocalTime(2024, 3, 5, 10, 0)},  // allowed now
      {kOfficeHours, LocalTime(2024, 3, 5, 18, 0), LocalTime(2024, 3, 6, 9, 0)},
      {"A/SNPP:h/1///0/0/0/0/0", LocalTime(2024, 3, 5, 12, 0), 0},
      {"A/SNPP:h/1///0/0/0/0/1", LocalTime(2024, 3, 5, 12, 0), LocalTime(2024, 3, 9, 0, 0)},
      {"N/5551234/1/////0/0/0", LocalTime(2024, 3, 5, 12, 30), 0},
      {kNumericOfficeHours, LocalTime(2024, 3, 5, 18, 0), LocalTime(2024, 3, 6, 9, 0)},
  };
  for (const Row& row : rows) {
    r.DeviceAddress = row.address;
    SetNow(row.now);
    EXPECT_EQ(list_.GetNextAllowedTime(&r), row.want) << row.address;
  }
  // A null recipient has no allowed hour either.
  EXPECT_EQ(list_.GetNextAllowedTime(nullptr), 0);
}

TEST_F(CompletionTest, ShutdownFailsPendingAndDelayedRecipients) {
  MessageRecord* pending = AddEnvelopeMessage({kAlways, kAlways});
  pending->Recipients[1]->Status = kPageSent;
  MessageRecord* held = list_.AddMessage("a", "b", kAlways, "t");
  held->Recipients[0]->Status = kPageDelayed;
  list_.DeleteMessage(held);
  ASSERT_EQ(list_.GetHeldCount(), 1u);
  list_.DeleteAllMessages();
  EXPECT_EQ(list_.GetMessageCount() + list_.GetHeldCount(), 0u);
  // The pending recipient and the held one; a message waiting for a retry gets no further try at
  // shutdown.
  EXPECT_EQ(Counts().Failures, 2);
  EXPECT_EQ(Counts().Successes, 1);
  // The first entry is from the hold. At shutdown the listed message is logged before the held
  // one, each with its open recipient now failed.
  EXPECT_EQ(logged_, (std::vector<std::vector<int32_t>>{{-3}, {-1, 0}, {-1}}));
}

TEST_F(CompletionTest, BusyListFailsTheOperationWithoutTouchingIt) {
  MessageRecord* m = list_.AddMessage("a", "b", kAlways, "t");
  m->Recipients[0]->Status = kPageSent;
  ASSERT_TRUE(list_.Lock());
  // While the list is locked, 0 means "not now" as well as "not complete", so a caller has to ask
  // again later.
  EXPECT_EQ(list_.CheckMessageCompletion(m), 0);
  // Nothing is counted, logged or freed, and the pointer stays valid for the second try below.
  list_.DeleteMessage(m);  // stays in the list
  list_.Unlock();
  EXPECT_EQ(list_.GetMessageCount(), 1u);
  EXPECT_TRUE(logged_.empty());
  ASSERT_EQ(list_.CheckMessageCompletion(m), 1);
  list_.DeleteMessage(m);
  EXPECT_EQ(list_.GetMessageCount(), 0u);
}

}  // namespace
