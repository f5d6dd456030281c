#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "QVNXGateway/dispatch/tests/dispatch_fixture.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/flow/claim_check_list.h"
#include "platform/sync/thread.h"
#include "tests/support/program_runner.h"

namespace {

constexpr const char* kSnpp1 = "SNPP:s1:444";
constexpr const char* kSnpp2 = "SNPP:s2:444";
constexpr const char* kWctp1 = "WCTP:w1:80";
constexpr const char* kWctp2 = "WCTP:w2:80";
constexpr const char* kSmtp1 = "SMTP:p@m1";
constexpr const char* kSmtp2 = "SMTP:p@m2";
constexpr const char* kSmpp1 = "SMPP:x1:2775";

EntryScript Held() {
  EntryScript s;
  s.held = true;
  return s;
}

EntryScript Pages(int32_t status, int reachable = 1) {
  EntryScript s;
  s.pageStatus = status;
  s.reachable = reachable;
  return s;
}

int TakenCalls(const std::vector<CallView>& queue) {
  int n = 0;
  for (const auto& c : queue) n += c.taken ? 1 : 0;
  return n;
}

using Dispatcher = DispatchTest;

// A clock on which no time passes: sleeps and timed waits end only once the test thaws it (a wait whose
// condition becomes true ends at once). Whatever completes under it never waited for time.
class FrozenClock final : public qvnx::sync::Clock {
 public:
  uint64_t MonotonicMs() override { return 1000000; }
  time_t Now() override { return 1700000000; }
  void SleepMs(uint32_t) override {
    std::unique_lock<std::mutex> lock(mu_);
    thawedCv_.wait(lock, [this] { return thawed_.load(); });
  }
  bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
               const std::function<bool()>& ready) override {
    while (!ready()) {
      if (ms != qvnx::sync::kInfinite && thawed_.load()) return false;
      cv.wait_for(lock, std::chrono::milliseconds(10));  // the waker notifies; this only looks at the thaw
    }
    return true;
  }
  void Thaw() {
    std::lock_guard<std::mutex> lock(mu_);
    thawed_.store(true);
    thawedCv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable thawedCv_;
  std::atomic<bool> thawed_{false};
};

// Runs `step` on its own thread, then `meanwhile` on this one; true when the step ended while `clock`
// stayed frozen. Otherwise the clock is thawed so the step can end, and false.
bool EndsWithoutTimePassing(FrozenClock& clock, const std::function<void()>& step,
                            const std::function<void()>& meanwhile = [] {}) {
  auto done = std::async(std::launch::async, step);
  meanwhile();
  const bool ended = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  if (!ended) clock.Thaw();
  done.get();
  return ended;
}

// A clock that moves only when the test moves it and notes the length of every timed wait; the wait
// itself lasts (in real time) until its condition holds.
class BeatClock final : public qvnx::sync::Clock {
 public:
  uint64_t MonotonicMs() override {
    reads_.fetch_add(1);
    return ms_.load();
  }
  time_t Now() override { return 1700000000; }
  void SleepMs(uint32_t ms) override { ms_.fetch_add(ms); }
  bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
               const std::function<bool()>& ready) override {
    if (ms != qvnx::sync::kInfinite && !ready()) {
      std::lock_guard<std::mutex> g(mu_);
      waits_.push_back(ms);
    }
    while (!ready()) cv.wait_for(lock, std::chrono::milliseconds(10));
    return true;
  }
  void AdvanceMs(uint64_t ms) { ms_.fetch_add(ms); }
  int Reads() const { return reads_.load(); }
  std::vector<uint32_t> Waits() {
    std::lock_guard<std::mutex> g(mu_);
    return waits_;
  }

 private:
  std::atomic<uint64_t> ms_{5000000};
  std::atomic<int> reads_{0};
  std::mutex mu_;
  std::vector<uint32_t> waits_;
};

TEST_F(Dispatcher, PassesKeepAOneSecondBeatWhenAPassWaitsForTheDispatchLock) {
  struct Case {
    uint64_t lockHeldMs;  // how long the first pass waits for the lock
    uint32_t nextPassInMs;
  } cases[] = {{0, 1000}, {300, 700}, {999, 1}, {1000, 1000}, {2500, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lockHeldMs);
    BeatClock beat;
    qvnx::sync::ScopedClock useBeat(&beat);
    Make();
    {
      qvnx::sync::CriticalSectionLock held(lock_);
      calls_->Start();
      // The dispatch thread reads the clock where its beat starts, then waits for the lock; it reads
      // the clock again only after its pass.
      ASSERT_TRUE(qvnx::testing::WaitUntil(30000, [&] { return beat.Reads() == 1; }));
      beat.AdvanceMs(c.lockHeldMs);
    }
    ASSERT_TRUE(qvnx::testing::WaitUntil(30000, [&] { return !beat.Waits().empty(); }));
    EXPECT_EQ(beat.Waits().front(), c.nextPassInMs);
    calls_.reset();
  }
}

TEST_F(Dispatcher, StartsAtMostOneNewCallPerProtocolInAPass) {
  Make();
  for (const char* entry : {kSnpp1, kSnpp2, kWctp1, kWctp2, kSmtp1, kSmtp2, kSmpp1}) engines_.Set(entry, Held());
  for (const char* entry : {kSnpp1, kSnpp2, kWctp1, kWctp2, kSmtp1, kSmtp2, kSmpp1}) {
    Submit(Alpha(entry), std::string("to ") + entry);
  }
  ASSERT_EQ(Queue().size(), 7u);

  Pass();
  auto queue = Queue();
  ASSERT_EQ(queue.size(), 7u);
  EXPECT_EQ(TakenCalls(queue), 4);
  for (size_t i = 0; i < queue.size(); ++i) {
    // The first call of each protocol is taken: SNPP 0, WCTP 2, SMTP 4, SMPP 6.
    EXPECT_EQ(queue[i].taken, i % 2 == 0) << queue[i].entry;
  }

  // A second call for the busy SMPP entry waits while the others start.
  Submit(Alpha(kSmpp1), "second smpp");
  Pass();
  queue = Queue();
  ASSERT_EQ(queue.size(), 8u);
  EXPECT_EQ(TakenCalls(queue), 7);
  EXPECT_FALSE(queue[7].taken);
  Pass();
  EXPECT_FALSE(Queue()[7].taken);

  engines_.OpenAll();
  WaitForWorkers();
  EXPECT_EQ(Queue().size(), 1u);
  Pass();
  WaitForWorkers();
  EXPECT_TRUE(Queue().empty());
  for (const char* entry : {kSnpp1, kWctp2, kSmtp1, kSmpp1}) EXPECT_EQ(Finished(std::string("to ") + entry), 1) << entry;
  EXPECT_EQ(Finished("second smpp"), 1);
  // One SMPP engine served both calls and outlives them.
  auto built = engines_.Built();
  EXPECT_EQ(std::count(built.begin(), built.end(), kSmpp1), 1);
  EXPECT_EQ(engines_.Alive(), 1);
  EXPECT_EQ(stats_.GetCounters().Successes, 8);
}

TEST_F(Dispatcher, FailedPagesMoveToTheNextEntryAndTheMessageCompletesOnce) {
  Make();
  const std::string chain = std::string(kSnpp1) + ";" + kWctp1;
  struct Case {
    const char* label;
    EntryScript first;
    std::vector<int32_t> statusesAfterFirst;
  };
  const Case cases[] = {
      {"page failed", Pages(kPageFailed), {kPagePending}},
      {"page failed with an event id", Pages(0xC0000BBA), {kPagePending}},
      {"provider unreachable", Pages(kPageFailed, 0), {kPagePending}},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("msg ") + c.label;
    engines_.Set(kSnpp1, c.first);
    engines_.Set(kWctp1, Pages(kPageSent));
    Submit(Alpha(chain, "11~22~33"), text);
    Pass();
    WaitForWorkers();
    auto queue = Queue();
    ASSERT_EQ(queue.size(), 1u) << c.label;
    EXPECT_EQ(queue[0].index, 1) << c.label;
    EXPECT_FALSE(queue[0].taken) << c.label;
    EXPECT_EQ(queue[0].statuses, c.statusesAfterFirst) << c.label;
    EXPECT_EQ(Finished(text), 0) << c.label;

    Pass();
    WaitForWorkers();
    EXPECT_TRUE(Queue().empty()) << c.label;
    EXPECT_EQ(Finished(text), 1) << c.label;
  }
  // Each entry got the PIN of its protocol.
  auto queued = engines_.Queued();
  ASSERT_GE(queued.size(), 2u);
  EXPECT_EQ(queued[0].substr(0, queued[0].rfind('|')), std::string(kSnpp1) + "|22");
  EXPECT_EQ(queued[1].substr(0, queued[1].rfind('|')), std::string(kWctp1) + "|33");
  EXPECT_EQ(stats_.GetCounters().Successes, 3);
  EXPECT_EQ(stats_.GetCounters().Failures, 0);
}

// A call shared by two messages: A's page goes out on the first entry, B's fails and the call moves on
// while A is held for its other recipient. A's delivered page is not sent again, and the completion of
// the shared call leaves the held message to its hold.
TEST_F(Dispatcher, ARequeuedCallLeavesThePagesOfAHeldMessageAlone) {
  Make();
  constexpr const char* kSnpp3 = "SNPP:s3:444";
  const std::string chain = std::string(kSnpp1) + ";" + kSnpp2 + ";" + kSnpp3;
  EntryScript first = Pages(kPageFailed);
  first.statusByPin = {{"111", kPageSent}};
  engines_.Set(kSnpp1, first);
  engines_.Set(kSnpp2, Pages(kPageFailed));
  engines_.Set(kSnpp3, Pages(kPageSent));
  EntryScript delayed = Held();
  delayed.pageStatus = kPageDelayed;
  engines_.Set(kWctp1, delayed);
  SubmitTo({Alpha(chain, "111"), Alpha(kWctp1, "333")}, "A");
  Submit(Alpha(chain, "222"), "B");
  ASSERT_EQ(Queue().size(), 2u) << "B's page joined A's call";

  Pass();
  WaitForWorkerCount(1);  // the shared call is back in the queue; A's WCTP page is still out
  engines_.Open(kWctp1);
  WaitForWorkers();
  ASSERT_EQ(messages_->GetHeldCount(), 1u);
  ASSERT_EQ(Finished("A"), 1);
  ASSERT_EQ(Queue().size(), 1u);
  EXPECT_EQ(Queue()[0].statuses, (std::vector<int32_t>{kPageAlreadyReported, kPagePending}));

  for (int pass = 0; pass < 2; ++pass) {
    Pass();
    WaitForWorkers();
  }
  EXPECT_TRUE(Queue().empty());
  EXPECT_EQ(Finished("B"), 1);
  EXPECT_EQ(Finished("A"), 1) << "the held message was not completed again";
  EXPECT_EQ(messages_->GetHeldCount(), 1u);
  // Every page went out once on each entry it was tried on (the two first workers ran side by side).
  std::vector<std::string> pages;
  for (const std::string& q : engines_.Queued()) pages.push_back(q.substr(0, q.rfind('|')));
  std::sort(pages.begin(), pages.end());
  EXPECT_EQ(pages, (std::vector<std::string>{std::string(kSnpp1) + "|111", std::string(kSnpp1) + "|222",
                                             std::string(kSnpp2) + "|222", std::string(kSnpp3) + "|222",
                                             std::string(kWctp1) + "|333"}));

  engines_.Set(kWctp1, Pages(kPageSent));
  clock_.AdvanceMs(61000);
  Pass();
  WaitForWorkers();
  EXPECT_EQ(messages_->GetHeldCount() + messages_->GetMessageCount(), 0u);
  EXPECT_EQ(Finished("A"), 2);
  EXPECT_EQ(stats_.GetCounters().Recipients, 3);
  EXPECT_EQ(stats_.GetCounters().Successes, 3);
}

// A device whose entries keep failing does not hold up the other calls of the protocol: a call moved to
// its next entry waits behind the calls queued since, whether its provider failed the page or could not
// be reached.
TEST_F(Dispatcher, ACallMovedToItsNextEntryWaitsBehindTheCallsQueuedSince) {
  Make();
  std::string failing;
  for (int i = 0; i < 4; ++i) {
    const std::string entry = "SNPP:bad" + std::to_string(i) + ":444";
    engines_.Set(entry, Pages(kPageFailed, i % 2));  // failed pages, then an unreachable provider, ...
    failing += (failing.empty() ? "" : ";") + entry;
  }
  engines_.Set(kSnpp1, Pages(kPageSent));
  engines_.Set(kSnpp2, Pages(kPageSent));
  Submit(Alpha(failing), "failing");
  Submit(Alpha(kSnpp1), "good 1");
  Pass();
  WaitForWorkers();
  Submit(Alpha(kSnpp2), "good 2");
  std::vector<std::string> order;
  for (int pass = 0; pass < 5; ++pass) {
    Pass();
    WaitForWorkers();
    for (const char* text : {"good 1", "good 2", "failing"}) {
      if (Finished(text) == 1 && std::find(order.begin(), order.end(), text) == order.end()) order.push_back(text);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"good 1", "good 2", "failing"}));
  EXPECT_TRUE(Queue().empty());
  EXPECT_EQ(stats_.GetCounters().Failures, 1);
}

TEST_F(Dispatcher, LastEntryFailureCompletesTheMessageAsFailed) {
  Make();
  for (int reachable : {1, 0}) {
    const std::string text = "last " + std::to_string(reachable);
    engines_.Set(kSnpp1, Pages(kPageFailed, reachable));
    Submit(Alpha(kSnpp1), text);
    Pass();
    WaitForWorkers();
    EXPECT_TRUE(Queue().empty()) << reachable;
    EXPECT_EQ(Finished(text), 1) << reachable;
  }
  EXPECT_EQ(stats_.GetCounters().Failures, 2);
}

TEST_F(Dispatcher, AnEngineThatDoesNotExistFailsItsEntry) {
  Make();
  SetEngineMaker(EngineProtocol::kSmtp, [](const std::string&, int32_t, MessageLog*) { return nullptr; });
  Submit(Alpha(std::string(kSmtp1) + ";" + kSnpp1), "no engine");
  Pass();
  WaitForWorkers();
  auto queue = Queue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].entry, kSnpp1);
  EXPECT_EQ(queue[0].statuses, std::vector<int32_t>{kPagePending});
  Pass();
  WaitForWorkers();
  EXPECT_EQ(Finished("no engine"), 1);
}

TEST_F(Dispatcher, SmppCallsFailOverWhenTheKitCannotStart) {
  const auto config = root_.path() / "bad.cfg";
  std::ofstream(config) << "this line is not a setting\n";
  Make(config.string());
  EXPECT_FALSE(calls_->KitUp());
  EXPECT_EQ(events_.WithId(4003).size(), 1u);
  Submit(Alpha(std::string(kSmpp1) + ";" + kSmtp1), "fails over");
  Submit(Alpha(kSmpp1, "9"), "nowhere to go");
  Pass();
  WaitForWorkers();
  EXPECT_EQ(Finished("nowhere to go"), 1);
  EXPECT_EQ(Finished("fails over"), 1);
  EXPECT_TRUE(Queue().empty());
  auto built = engines_.Built();
  EXPECT_EQ(std::count(built.begin(), built.end(), kSmpp1), 0);
  EXPECT_EQ(stats_.GetCounters().Failures, 1);
}

TEST_F(Dispatcher, AWorkerThatCannotStartLeavesItsCallForTheNextPass) {
  Make();
  Submit(Alpha(kSnpp1), "retry start");
  Submit(Alpha(kSmpp1), "retry smpp");
  qvnx::sync::FailThreadStartsForTest(2);
  Pass();
  auto queue = Queue();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(TakenCalls(queue), 0);
  EXPECT_EQ(calls_->WorkerCount(), 0);
  Pass();
  WaitForWorkers();
  EXPECT_TRUE(Queue().empty());
  EXPECT_EQ(Finished("retry start"), 1);
  EXPECT_EQ(Finished("retry smpp"), 1);
}

// One device's record in the directory; the writes in order.
class OneDeviceDirectory : public CounterDirectory {
 public:
  int GetExtensionData(const std::string& name, std::string& record, std::string& dn) override {
    if (name != "Bob") return 0;
    record = "QVNXRD:p/a/7/x";
    dn = "CN=Bob,DC=quorvane,DC=test";
    return 1;
  }
  void WriteExtensionData(const std::string& dn, const std::string& record) override {
    writes.push_back(dn + " " + record);
  }
  std::vector<std::string> writes;
};

TEST_F(Dispatcher, BusyAndIdleSecondsAndTheCounterWriteBack) {
  Make();
  OneDeviceDirectory directory;
  calls_->SetCounterDirectory(&directory);
  clock_.AdvanceMs(10000);  // idle since the dispatcher was built
  engines_.Set(kSnpp1, Held());
  Submit(std::string("A/") + kSnpp1 + "/1234///160/1/0/ffffff/ffffff", "busy");  // features 1: a counter
  Pass();
  EXPECT_EQ(stats_.GetCounters().IdleSeconds, 10);
  clock_.AdvanceMs(7000);
  engines_.OpenAll();
  WaitForWorkers();
  EXPECT_TRUE(directory.writes.empty()) << "the worker leaves the counter to the dispatcher";
  Pass();
  EXPECT_EQ(stats_.GetCounters().BusySeconds, 7);
  // The pass that found the queue empty wrote the counter the sent page advanced.
  EXPECT_EQ(directory.writes, std::vector<std::string>{"CN=Bob,DC=quorvane,DC=test QVNXRD:p/a/8/x"});
  Pass();  // a pass that finds the queue empty again adds nothing more
  EXPECT_EQ(stats_.GetCounters().BusySeconds, 7);
  EXPECT_EQ(stats_.GetCounters().IdleSeconds, 10);
  EXPECT_EQ(directory.writes.size(), 1u);
  calls_->SetCounterDirectory(nullptr);
}

TEST_F(Dispatcher, HeartbeatFollowsTheInterval) {
  Make();
  calls_->SetHeartbeatMinutes(5);
  std::vector<size_t> counts;
  for (int minute = 1; minute <= 10; ++minute) {
    clock_.AdvanceMs(60 * 1000);
    calls_->HeartbeatStep();
    counts.push_back(events_.WithId(1037).size());
  }
  EXPECT_EQ(counts, (std::vector<size_t>{0, 0, 0, 0, 1, 1, 1, 1, 1, 2}));
  auto beats = events_.WithId(1037);
  ASSERT_FALSE(beats.empty());
  EXPECT_EQ(beats[0].type, qvnx::eventlog::kInformation);
  EXPECT_EQ(beats[0].strings, std::vector<std::string>{"Quorvane/ex"});

  calls_->SetHeartbeatMinutes(0);
  clock_.AdvanceMs(30 * 60 * 1000);
  calls_->HeartbeatStep();
  EXPECT_EQ(events_.WithId(1037).size(), 2u);  // interval 0: none
}

TEST_F(Dispatcher, NoPasswordOrSecurityCodeReachesATrace) {
  SetDebugMask(0xFFFFFFFF);
  Make();
  const std::string snpp = "SNPP:s1:444:0:0:user:SECRETPW:160";
  const std::string wctp = "WCTP:w1:80:path:0:sender:SECRETCODE:160";
  engines_.Set(snpp, Pages(kPageFailed));
  Submit(Alpha(snpp + ";" + wctp), "secret");
  for (int i = 0; i < 2; ++i) {
    Pass();
    WaitForWorkers();
  }
  EXPECT_EQ(Finished("secret"), 1);
  bool sawCall = false;
  for (const auto& r : events_.Records()) {
    for (const auto& s : r.strings) {
      EXPECT_EQ(s.find("SECRET"), std::string::npos) << s;
      sawCall = sawCall || s.find("Processing SNPP call to SNPP:s1:444:0:0:user::160.") != std::string::npos;
    }
  }
  EXPECT_TRUE(sawCall);
}

TEST_F(Dispatcher, DailyExportTimeAndAMissedExportRunsOnce) {
  setenv("TZ", "EST5", 1);
  tzset();
  Make();
  auto local = [](int day, int hour, int minute) {
    struct tm t {};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return mktime(&t);
  };
  const time_t twoAm = local(1, 2, 0);  // any date: only its time of day counts
  clock_.SetNow(local(5, 1, 59));
  calls_->SetDailyExportTime(twoAm);
  EXPECT_EQ(calls_->NextDailyExport(), local(5, 2, 0));
  clock_.SetNow(local(5, 2, 1));
  calls_->SetDailyExportTime(twoAm);
  EXPECT_EQ(calls_->NextDailyExport(), local(6, 2, 0));
  calls_->SetDailyExportTime(0);
  EXPECT_EQ(calls_->NextDailyExport(), local(6, 2, 0));

  std::atomic<int> exports{0};
  calls_->SetDailyExport([&] { ++exports; });
  clock_.SetNow(local(9, 5, 0));  // three exports missed
  Pass();
  WaitForWorkers();
  Pass();
  WaitForWorkers();
  EXPECT_EQ(exports.load(), 1);
  EXPECT_EQ(calls_->NextDailyExport(), local(10, 2, 0));
  unsetenv("TZ");
  tzset();
}

TEST_F(Dispatcher, ClaimChecksMailOneReceiptAndTheReply) {
  Make();
  ClaimCheckList claims;
  calls_->SetClaimCheckList(&claims);
  struct Mail {
    std::string from, fromAddress, to, subject, body;
  };
  std::mutex mailMutex;
  std::vector<Mail> mails;
  calls_->SetMailSubmitter([&](const std::string& a, const std::string& b, const std::string& c,
                               const std::string& d, const std::string& e) {
    std::lock_guard<std::mutex> l(mailMutex);
    mails.push_back({a, b, c, d, e});
  });
  claims.AddClaim("c1", "1234", kSnpp1, "ann@example.com", "Bob", "A/SNPP:s1:444/1234", 1);
  EntryScript delivered;
  delivered.delivered = 1;
  engines_.Set(kSnpp1, delivered);
  for (int visit = 0; visit < 2; ++visit) {
    clock_.AdvanceMs(61000);
    Pass();
    WaitForWorkers();
  }
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].subject, "Text Message Delivery Receipt");
  EXPECT_EQ(mails[0].body, "Your message has been received by Bob.");
  EXPECT_EQ(mails[0].from, "Bob");
  EXPECT_EQ(mails[0].fromAddress, "A/SNPP:s1:444/1234");
  EXPECT_EQ(mails[0].to, "ann@example.com");

  delivered.replied = 1;
  delivered.replyText = "On my way";
  engines_.Set(kSnpp1, delivered);
  clock_.AdvanceMs(61000);
  Pass();
  WaitForWorkers();
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[1].subject, "Reply from Text Message Device");
  EXPECT_EQ(mails[1].body, "On my way");
  EXPECT_EQ(claims.FindClaim(kSnpp1, "c1")->Done.load(), 1);
  clock_.AdvanceMs(61000);
  Pass();  // the purge removes the answered claim and its provider
  WaitForWorkers();
  EXPECT_EQ(claims.GetProviderCount(), 0u);
  EXPECT_EQ(mails.size(), 2u);
  calls_->SetClaimCheckList(nullptr);
}

// The receipt for a page to a recipient named by an address names it masked.
TEST_F(Dispatcher, AReceiptNamesARecipientNamedByAnAddressMasked) {
  Make();
  ClaimCheckList claims;
  calls_->SetClaimCheckList(&claims);
  std::mutex mailMutex;
  std::vector<std::string> bodies;
  calls_->SetMailSubmitter([&](const std::string&, const std::string&, const std::string&, const std::string&,
                               const std::string& body) {
    std::lock_guard<std::mutex> l(mailMutex);
    bodies.push_back(body);
  });
  claims.AddClaim("c1", "1234", kSnpp1, "ann@example.com", "PAGE:a/SNPP:h:444:0:1:u:PW:80/1", "A/SNPP:s1:444/1234", 1);
  EntryScript delivered;
  delivered.delivered = 1;
  engines_.Set(kSnpp1, delivered);
  for (int visit = 0; visit < 2; ++visit) {
    clock_.AdvanceMs(61000);
    Pass();
    WaitForWorkers();
  }
  std::lock_guard<std::mutex> l(mailMutex);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0], "Your message has been received by PAGE:/SNPP:h:444:0:1:u::80/.");
  calls_->SetClaimCheckList(nullptr);
}

TEST_F(Dispatcher, TheKeptSmppEngineGetsTheClaimListAndALiveMailLink) {
  Make();
  ClaimCheckList claims;
  calls_->SetClaimCheckList(&claims);
  EntryScript receipts = Pages(kPageSent);
  receipts.mailsReceipt = true;
  engines_.Set(kSmpp1, receipts);
  std::vector<std::string> subjects;
  std::mutex mailMutex;
  // The first call finds no mail link yet; the link set afterwards reaches the engine kept from it.
  for (int call = 0; call < 2; ++call) {
    if (call == 1) {
      calls_->SetMailSubmitter([&](const std::string&, const std::string&, const std::string& to,
                                   const std::string& subject, const std::string&) {
        std::lock_guard<std::mutex> l(mailMutex);
        subjects.push_back(subject + " to " + to);
      });
    }
    Submit(Alpha(kSmpp1), "receipt " + std::to_string(call));
    Pass();
    WaitForWorkers();
  }
  auto built = engines_.Built();
  EXPECT_EQ(std::count(built.begin(), built.end(), kSmpp1), 1);
  EXPECT_EQ(subjects, std::vector<std::string>{"Text Message Delivery Receipt to ann@example.com"});
  calls_->SetClaimCheckList(nullptr);
}

TEST_F(Dispatcher, StopWhileCallsAreInFlightJoinsEveryWorker) {
  qvnx::sync::ScaledClock fast(50);
  qvnx::sync::ScopedClock useFast(&fast);
  for (const char* entry : {kSnpp1, kWctp1, kSmtp1, kSmpp1}) engines_.Set(entry, Held());
  Make({}, true);
  SetDebugMask(kTraceDispatcher);
  for (const char* entry : {kSnpp1, kWctp1, kSmtp1, kSmpp1}) Submit(Alpha(entry), std::string("stop ") + entry);
  ASSERT_TRUE(qvnx::testing::WaitUntil(30000, [this] { return engines_.Sending() == 4; }));
  // The engines let go once the stop is under way: the dispatcher's destructor has begun.
  std::thread opener([this] {
    EXPECT_TRUE(qvnx::testing::WaitUntil(30000, [this] {
      const std::vector<std::string> lines = TraceLines();
      return std::find(lines.begin(), lines.end(), "CallThread: Destructor") != lines.end();
    }));
    engines_.OpenAll();
  });
  calls_.reset();
  opener.join();
  EXPECT_EQ(engines_.Alive(), 0);  // the kept SMPP engine went with the dispatcher
  for (const char* entry : {kSnpp1, kWctp1, kSmtp1, kSmpp1}) EXPECT_EQ(Finished(std::string("stop ") + entry), 1);
}

TEST_F(Dispatcher, StopEndsTheWaitBetweenPassesAndJoinsEveryWorkerWithoutTimePassing) {
  FrozenClock frozen;
  qvnx::sync::ScopedClock useFrozen(&frozen);
  engines_.Set(kSnpp1, Held());
  Make();
  Submit(Alpha(kSnpp1), "in flight");
  calls_->Start();  // its first pass starts the call; no second pass ever comes
  ASSERT_TRUE(qvnx::testing::WaitUntil(30000, [this] { return engines_.Sending() == 1; }));
  // The dispatch thread is waiting for its next pass, on a clock that never gets there.
  EXPECT_TRUE(EndsWithoutTimePassing(frozen, [this] { calls_->StopDispatcher(); }));
  EXPECT_FALSE(calls_->IsDispatcherRunning());
  // The worker still holds its call: destroying the dispatcher joins it once its engine lets go.
  EXPECT_TRUE(EndsWithoutTimePassing(frozen, [this] { calls_.reset(); }, [this] { engines_.OpenAll(); }));
  EXPECT_EQ(Finished("in flight"), 1);
}

}  // namespace
