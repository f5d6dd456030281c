// SNPP calls through the dispatcher's workers with the real engine: a provider that refuses, drops the
// connection or cannot be reached passes the page to the next access entry; a two-way page's claim is
// asked about by the claim-check thread.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "QVNXGateway/dispatch/call_thread.h"
#include "QVNXGateway/flow/claim_check_list.h"
#include "QVNXGateway/flow/message_list.h"
#include "common/statistics/message_statistics.h"
#include "platform/eventlog/eventlog.h"
#include "platform/sync/clock.h"
#include "tests/support/snpp_test_server.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::testing::SnppTestServer;
using Lines = std::vector<std::string>;

// What the log hook saw for one message text. The count tells a message finished once from one
// finished twice; status and entry are those of the first recipient only.
struct Finished {
  int count = 0;
  int32_t status = kPagePending;
  std::string accessEntry;
};

struct Mail {
  std::string subject, body;
};

// Joins a CallThread and a MessageList without starting the dispatch thread, so passes run only
// when a test asks for them through PassUntil. Log and mail callbacks can arrive on other threads,
// which is why finished_ and mails_ are touched only under mu_.
class SnppCallTest : public ::testing::Test {
 protected:
  SnppCallTest() {
    CallThread::Options options;
    options.IdFile = root_.path() / "MessageID.dat";
    options.StartDispatcher = false;
    calls_ = std::make_unique<CallThread>(&stats_, lock_, options);
    calls_->SetCounterDirectory(nullptr);
    calls_->SetRetryCounter(1);
    calls_->SetClaimCheckList(&claims_);
    calls_->SetMailSubmitter([this](const std::string&, const std::string&, const std::string&,
                                    const std::string& subject, const std::string& body) {
      std::lock_guard<std::mutex> l(mu_);
      mails_.push_back({subject, body});
    });
    messages_ = std::make_unique<MessageList>(&stats_, calls_.get());
    MessageListHooks hooks;
    hooks.LogMessage = [this](const MessageRecord& m) {
      std::lock_guard<std::mutex> l(mu_);
      // Messages are told apart by text alone, so each one submitted in a test needs a text of its
      // own.
      Finished& f = finished_[m.Text];
      ++f.count;
      f.status = m.Recipients.empty() ? kPagePending : m.Recipients[0]->Status.load();
      f.accessEntry = m.Recipients.empty() ? "" : m.Recipients[0]->AccessEntry;
    };
    messages_->SetHooks(hooks);
    calls_->SetMessageList(messages_.get());
  }
  ~SnppCallTest() override {
    // Members are destroyed in reverse order of declaration, which would take messages_ first
    // while calls_ still holds a pointer to it; hence the explicit order.
    calls_.reset();
    messages_.reset();
  }

  static std::string Entry(uint16_t port) { return "SNPP:127.0.0.1:" + std::to_string(port) + ":0:0"; }
  static std::string Address(const std::string& kind, const std::string& accessList) {
    return kind + "/" + accessList + "/1234///160/0/0/ffffff/ffffff";
  }
  void Submit(const std::string& address, const std::string& text) {
    // The same lock the CallThread was given. It is held from adding the message to the completion
    // check, so no worker that takes it can complete and free m in between.
    qvnx::sync::CriticalSectionLock lock(lock_);
    MessageRecord* m = messages_->AddMessage("Ann", "Bob", address, text);
    ASSERT_NE(m, nullptr);
    std::string ids;
    calls_->AddCalls("", "", m, ids);
    // A message that is already complete once its calls are added is deleted here, so m must not
    // be used afterwards.
    if (messages_->CheckMessageCompletion(m) == 1) messages_->DeleteMessage(m);
  }
  // Dispatcher passes until `done` holds (each pass waits for the workers it started).
  bool PassUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
      calls_->DispatchPass();
      // At most 4000 waits of 5 ms, or 20 s of real time per pass; this sleep is not shortened by
      // the test's clock.
      for (int w = 0; w < 4000 && calls_->WorkerCount() > 0; ++w) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      calls_->ReapThreads(true);
      if (done()) return true;
      qvnx::sync::SleepMs(1000);  // a second of the test's clock between passes, as the dispatch thread keeps
    }
    return false;
  }
  Finished FinishedOf(const std::string& text) {
    std::lock_guard<std::mutex> l(mu_);
    // A text not seen yet gives a default entry with count 0, which is what the PassUntil
    // conditions wait to see change.
    return finished_[text];
  }
  std::vector<Mail> Mails() {
    std::lock_guard<std::mutex> l(mu_);
    return mails_;
  }

  qvnx::testing::TempRoot root_;
  qvnx::eventlog::MemoryEventSink events_;
  // Runs 50 times as fast as real time: the one-second pause between passes takes about 20 ms, and
  // a claim due after a minute comes up in little over a second. Declared before calls_ and
  // messages_, so it outlives both.
  qvnx::sync::ScaledClock clock_{50};
  qvnx::sync::ScopedClock useClock_{&clock_};
  qvnx::sync::CriticalSection lock_;
  MessageStatistics stats_;
  ClaimCheckList claims_;
  std::unique_ptr<CallThread> calls_;
  std::unique_ptr<MessageList> messages_;
  std::mutex mu_;
  std::map<std::string, Finished> finished_;
  std::vector<Mail> mails_;
};

TEST_F(SnppCallTest, AFailedProviderHandsThePageToTheNextEntry) {
  struct Case {
    const char* label;
    const char* pageReply;  // nullptr: nothing listens at the first entry
  };
  const Case cases[] = {
      {"refuses with 4xx", "421 Too Many Errors, Goodbye"},
      {"refuses with 5xx", "554 Invalid Pager ID"},
      {"drops the connection", SnppTestServer::kDrop},
      {"cannot be reached", nullptr},
  };
  for (const Case& c : cases) {
    SnppTestServer first, second;
    if (c.pageReply != nullptr) first.Script("PAGE", {c.pageReply});
    // In the last case the first entry names a free port instead of the server's, so the
    // connection itself fails.
    const std::string firstEntry = c.pageReply != nullptr ? Entry(first.port()) : Entry(qvnx::testing::PickFreePort());
    const std::string secondEntry = Entry(second.port());
    const std::string text = std::string("Hello ") + c.label;
    Submit(Address("A", firstEntry + ";" + secondEntry), text);
    ASSERT_TRUE(PassUntil([&] { return FinishedOf(text).count > 0; })) << c.label;
    const Finished f = FinishedOf(text);
    // Exactly one: handing the page over must not finish the message at the first entry as well.
    EXPECT_EQ(f.count, 1) << c.label;
    EXPECT_EQ(f.status, kPageSent) << c.label;
    EXPECT_EQ(f.accessEntry, secondEntry) << c.label;
    ASSERT_TRUE(second.WaitForSessions(1));
    // The next provider gets the whole page from the start, PIN and text included, in a single
    // session.
    EXPECT_EQ(second.Lines(), Lines({"PAGE 1234", "MESS " + text, "SEND", "RESE", "QUIT"})) << c.label;
  }

  // With no entry left the page fails and the message is finished as failed.
  events_.Clear();
  SnppTestServer only;
  only.Script("PAGE", {"554 Invalid Pager ID"});
  Submit(Address("A", Entry(only.port())), "nowhere else");
  ASSERT_TRUE(PassUntil([&] { return FinishedOf("nowhere else").count > 0; }));
  EXPECT_NE(FinishedOf("nowhere else").status, kPageSent);
  // The sink was cleared after the four cases, so only this message's failure is counted.
  EXPECT_EQ(events_.WithId(3005).size(), 1u);
}

TEST_F(SnppCallTest, TheClaimCheckThreadAsksAboutATwoWayPage) {
  SnppTestServer server;
  // The two numbers after the 960 code identify the page: the claim is filed under "77 88" and the
  // later query sends them back as "MSTA 77 88".
  server.Script("SEND", {"960 77 88 OK, Message Queued for Delivery"});
  // What follows the same two numbers in this answer becomes the body of the reply mail.
  server.Script("MSTA", {"889 77 88 See you at noon"});
  const std::string entry = Entry(server.port());
  Submit(Address("T", entry), "Lunch?");
  ASSERT_TRUE(PassUntil([&] { return FinishedOf("Lunch?").count > 0; }));
  EXPECT_EQ(FinishedOf("Lunch?").status, kPageSent);
  auto claim = claims_.FindClaim(entry, "77 88");
  ASSERT_NE(claim, nullptr);
  EXPECT_EQ(claim->Pin, "1234");

  // The provider is due a minute later; its thread asks with MSTA and mails the device's reply.
  ASSERT_TRUE(PassUntil([&] { return !Mails().empty(); }));
  const auto mails = Mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].subject, "Reply from Text Message Device");
  EXPECT_EQ(mails[0].body, "See you at noon");
  EXPECT_EQ(claim->Done.load(), 1);
  // The first session carried the page and the second the query. Asserting that both exist keeps
  // the index below in range.
  ASSERT_TRUE(server.WaitForSessions(2));
  EXPECT_EQ(server.Sessions()[1], Lines({"MSTA 77 88", "QUIT"}));
}

}  // namespace
