// The WCTP engine inside the message flow: the dispatcher's call workers build it from the call's
// access entries and fall back to the next entry when a server refuses the page; the claim-check
// thread asks the server about the tracking number and mails the device's reply to the sender.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "QVNXGateway/dispatch/call_thread.h"
#include "QVNXGateway/flow/message_list.h"
#include "QVNXGateway/wctp/tests/wctp_fixture.h"
#include "common/statistics/message_statistics.h"
#include "platform/sync/clock.h"

namespace {

using qvnx::testing::HttpTestServer;

// Holds the five strings of one submitter call. The fixture fills it by position, so the fields
// must stay in the submitter's argument order.
struct Mail {
  std::string fromName, fromAddress, to, subject, body;
};

// A message's outcome as the log hook saw it. 99 is none of the page statuses 0, -1, -2 and -3, so
// an unfilled entry cannot pass for a real one.
struct Finished {
  int32_t status = 99;
  std::string accessEntry;
};

// Runs the call thread and the message list without the dispatcher's own loop: the test makes each
// pass itself and moves the clock. Mails and finished messages come in through hooks, which may
// run on worker threads, so both are kept under mutex_.
class WctpCallFlow : public WctpTest {
 protected:
  WctpCallFlow() {
    CallThread::Options options;
    options.IdFile = root_.path() / "MessageID.dat";
    options.StartDispatcher = false;
    calls_ = std::make_unique<CallThread>(&stats_, lock_, options);
    calls_->SetCounterDirectory(nullptr);
    calls_->SetRetryCounter(0);
    calls_->SetMessageLog(&log_);
    calls_->SetClaimCheckList(&claims_);
    calls_->SetMailSubmitter([this](const std::string& a, const std::string& b, const std::string& c,
                                    const std::string& d, const std::string& e) {
      std::lock_guard<std::mutex> l(mutex_);
      mails_.push_back({a, b, c, d, e});
    });
    // The two objects need each other: the list takes the call thread here, and the call thread
    // gets the list last, once the hooks are set.
    messages_ = std::make_unique<MessageList>(&stats_, calls_.get());
    MessageListHooks hooks;
    hooks.LogMessage = [this](const MessageRecord& m) {
      std::lock_guard<std::mutex> l(mutex_);
      // Keyed by text, so with several recipients the last one would win; Submit makes just one.
      for (const auto& r : m.Recipients) finished_[m.Text] = {r->Status.load(), r->AccessEntry};
    };
    messages_->SetHooks(hooks);
    calls_->SetMessageList(messages_.get());
  }

  ~WctpCallFlow() override {
    // The call thread goes first, while the list it points to still exists. Both go before mutex_,
    // mails_ and finished_, which the hooks write to.
    calls_.reset();
    messages_.reset();
  }

  // A two-way message with one recipient, from an Exchange sender who wants a receipt.
  void Submit(const std::string& deviceAddress, const std::string& text) {
    // The lock is shared with the call thread and held until AddCalls, so whoever takes it never
    // meets a message without its sender address and receipt flag.
    qvnx::sync::CriticalSectionLock lock(lock_);
    MessageRecord* m = messages_->AddMessage("Ann", "Bob", deviceAddress, text);
    ASSERT_NE(m, nullptr);
    m->SenderAddress = "ann@example.com";
    m->ReportRequested = 1;
    std::string ids;
    calls_->AddCalls("", "", m, ids);
  }

  void PassAndWait() {
    calls_->DispatchPass();
    // Waits in real time, as the fake clock stands still: at most 2000 times 5 ms, about 10
    // seconds.
    for (int i = 0; i < 2000 && calls_->WorkerCount() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(calls_->WorkerCount(), 0);
    calls_->ReapThreads(true);
  }

  qvnx::sync::FakeClock clock_{1700000000};
  // Declared after clock_, whose address it takes, and before calls_, so the fake time is in force
  // for the call thread's whole life.
  qvnx::sync::ScopedClock scopedClock_{&clock_};
  qvnx::sync::CriticalSection lock_;
  MessageStatistics stats_;
  std::unique_ptr<CallThread> calls_;
  std::unique_ptr<MessageList> messages_;
  std::mutex mutex_;
  std::vector<Mail> mails_;
  std::map<std::string, Finished> finished_;
};

TEST_F(WctpCallFlow, RefusedPageFallsBackToTheNextEntryAndTheReplyComesBack) {
  HttpTestServer refusing;
  HttpTestServer accepting;
  refusing.Queue(Reply(FailureBody(402, "bad code")));
  accepting.Queue(Reply(SuccessBody(200, "TRK-9")));
  const std::string first = Entry(refusing.port());
  // The different sender, "other", lets the request itself prove which entry it was built from.
  const std::string second = Entry(accepting.port(), "wctp:0:other:code2");
  // The ";" joins both entries into one chain, with 5551234 as the PIN. The bracketed part is
  // expected to leave the text and arrive as two choices.
  Submit("T/" + first + ";" + second + "/5551234///160/0/0/ffffff/ffffff", "Coming tonight? [REPLY:Yes,No]");

  PassAndWait();  // the first entry refuses: the call moves on
  ASSERT_EQ(refusing.Requests().size(), 1u);
  // One pass tries one entry; the fallback waits for the next pass.
  EXPECT_TRUE(accepting.Requests().empty());
  ASSERT_EQ(ErrorEvents().size(), 1u);
  EXPECT_EQ(ErrorEvents()[0].event_id, 2001);
  EXPECT_EQ(ErrorEvents()[0].strings[0], "5551234");
  PassAndWait();  // the second accepts
  ASSERT_EQ(accepting.Requests().size(), 1u);
  XmlDocument doc(accepting.Requests()[0].body);
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(doc.Eval("string(//wctp-Originator/@senderID)"), "other");
  EXPECT_EQ(doc.Eval("string(//wctp-MCR/wctp-MessageText)"), "Coming tonight?");
  EXPECT_EQ(doc.Eval("count(//wctp-MCR/wctp-Choice)"), "2");
  {
    // The block releases mutex_ before the next pass. Held longer, it would stall the worker that
    // delivers a mail.
    std::lock_guard<std::mutex> l(mutex_);
    ASSERT_EQ(finished_.size(), 1u);
    EXPECT_EQ(finished_.begin()->second.status, kPageSent);
    EXPECT_EQ(finished_.begin()->second.accessEntry, second);
  }
  // The claim is filed under the entry that accepted the page, so the later query goes to the
  // server that issued the number.
  ASSERT_NE(claims_.FindClaim(second, "TRK-9"), nullptr);

  // A minute later the claim-check thread asks the accepting server.
  accepting.Queue(Reply(StatusBody(true, "Yes")));
  // The extra second puts the clock past the minute, not exactly on it.
  clock_.AdvanceMs(61000);
  PassAndWait();
  ASSERT_EQ(accepting.Requests().size(), 2u);
  XmlDocument query(accepting.Requests()[1].body);
  EXPECT_EQ(query.Eval("string(//wctp-ClientQuery/@trackingNumber)"), "TRK-9");
  EXPECT_EQ(query.Eval("string(//wctp-ClientQuery/@recipientID)"), "5551234");
  EXPECT_EQ(query.Eval("string(//wctp-ClientQuery/@senderID)"), "other");
  std::lock_guard<std::mutex> l(mutex_);
  // One answer gives two mails: the receipt, which ReportRequested asked for, and then the reply.
  ASSERT_EQ(mails_.size(), 2u);
  EXPECT_EQ(mails_[0].subject, "Text Message Delivery Receipt");
  EXPECT_EQ(mails_[0].body, "Your message has been received by Bob.");
  EXPECT_EQ(mails_[1].subject, "Reply from Text Message Device");
  EXPECT_EQ(mails_[1].body, "Yes");
  EXPECT_EQ(mails_[1].to, "ann@example.com");
  EXPECT_EQ(mails_[1].fromName, "Bob");
  // An answered claim can still be found; Done marks it as settled.
  EXPECT_EQ(claims_.FindClaim(second, "TRK-9")->Done.load(), 1);
}

}  // namespace
