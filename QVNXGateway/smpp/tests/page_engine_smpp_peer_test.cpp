// The SMPP engine against a real SMSC: the npm `smpp` server of tests/peers, scripted by each test.
// Time runs 20 times faster than real time, so the engine's 15-, 30- and 60-second waits stay short.

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/flow/claim_check_list.h"
#include "QVNXGateway/log/message_log.h"
#include "QVNXGateway/smpp/page_engine_smpp.h"
#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/base/strings.h"
#include "platform/eventlog/eventlog.h"
#include "platform/smsc/smsc.h"
#include "platform/sync/clock.h"
#include "tests/support/smsc_simulator.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_root.h"
#include "tests/support/text_lines.h"

namespace {

using Json = qvnx::testing::SmscSimulator::Json;
namespace fs = std::filesystem;

constexpr const char* kSender = "sender@corp.example";
constexpr const char* kSentTo = "Bob";
constexpr const char* kDevice = "T/SMPP:host/5551234";

// One call of the engine's mail submitter, with the fields in the order of its arguments so that a
// braced list fills them.
struct Mail {
  std::string fromName, fromAddress, to, subject, body;
};

// Gives each test its own simulator, kit setup, work directory and accelerated clock. A test
// scripts the simulator with Command, builds the engine with Make, sends pages with Send, and then
// compares what the simulator received with the events, work files, claims and mails left on this
// side.
class SmppEnginePeerTest : public ::testing::Test {
 protected:
  // The order matters: the simulator must be running, since Entry asks it for its port, and the
  // configuration file must be written before sx_init is told to read it.
  void SetUp() override {
    ASSERT_TRUE(sim_.ok()) << sim_.error();
    // The kit keeps responses for ten minutes: only the engine's own matching can tell a late one.
    ASSERT_TRUE(qvnx::base::WriteFileAtomic(qvnx::base::ProgramDirectory() / "SMPP.cfg",
                                            "response_timeout_ms = 600000\r\npdu_log = pdu.log\r\n"));
    uint32_t rc = 0;
    ASSERT_TRUE(qvnx::smsc::sx_init("SMPP.cfg", &CPageEngineSMPP::Callback, &rc)) << qvnx::smsc::SxResultText(rc);
    SetDebugMask(kTraceSmpp);
    log_.Settings().ProgressLogging = 1;
    log_.Settings().ProgressLoggingDirectory = (root_.path() / "work").string();
    fs::create_directories(root_.path() / "work");
    log_.SetWorkFilePrefix("SRV");
  }

  // The engine goes first because it still unbinds and disconnects through the kit as it is
  // destroyed; releasing the kit before that would pull it away from under the engine.
  void TearDown() override {
    engine_.reset();
    qvnx::smsc::sx_release(nullptr);
    SetDebugMask(0);
  }

  std::string Entry(const std::string& host = "127.0.0.1", const std::string& ids = "qvnx:secret:PC",
                    const std::string& source = "5551", const std::string& max = "") {
    return "SMPP:" + host + ":" + std::to_string(sim_.port()) + ":" + ids + ":" + source + ":" + max;
  }

  // The new engine is constructed before the assignment destroys the old one. Loops that build one
  // engine per row therefore reset engine_ at the end of the row, or two engines would be bound to
  // the simulator at the same time.
  CPageEngineSMPP& Make(const std::string& entry, int32_t retries = 2) {
    engine_ = std::make_unique<CPageEngineSMPP>(entry, retries, &log_);
    // As the call thread does when it takes the engine.
    engine_->SetClaimCheckList(&claims_);
    engine_->SetMailSubmitter([this](const std::string& fromName, const std::string& fromAddress,
                                     const std::string& to, const std::string& subject, const std::string& body) {
      // The receipts are handled outside the test's own flow, so the list is changed under the
      // mutex and WaitForMails is woken for each mail.
      std::lock_guard<std::mutex> lock(mailMutex_);
      mails_.push_back({fromName, fromAddress, to, subject, body});
      mailCv_.notify_all();
    });
    return *engine_;
  }

  // Queues one alphanumeric page as a call worker does and sends it; returns its PageStatus.
  int32_t Send(int32_t messageId, const std::string& pin, const std::string& text, int32_t twoWay = 0,
               int32_t report = 0, const std::string& sentTo = kSentTo) {
    // The page keeps a pointer to this local cell, so the page must be finished by the time
    // SendAlpha returns; the value read at the end is its final status.
    PageStatusCell status{kPagePending};
    QueuedPage page;
    page.MessageId = messageId;
    page.Pin = pin;
    page.Text = text;
    page.Status = &status;
    page.TwoWay = twoWay;
    page.SenderAddress = kSender;
    page.SentTo = sentTo;
    page.Address = kDevice;
    // A non-null list makes SendPage pass 1 as the log's sent flag; the tests look for "SENT" in
    // the work file of an accepted page.
    page.ReplyChoices = &replies_;
    page.ReportRequested = report;
    engine_->QueueAlphaWithBreaks(std::move(page), PageLimits{160, 9});
    engine_->SendAlpha(0);
    return status.load();
  }

  // The name is the prefix given to the log plus the message id, for example "SRV301.wrk". A page
  // that left no result is expected to read as an empty string.
  std::string WorkFile(int32_t messageId) {
    return qvnx::testing::ReadText(root_.path() / "work" / ("SRV" + std::to_string(messageId) + ".wrk"));
  }

  std::vector<qvnx::eventlog::EventRecord> Events(uint16_t id) { return events_.WithId(id); }

  // Waits (real time) until an event whose text holds `text` has been written.
  bool WaitForEventText(const std::string& text) {
    // All records since the last Clear are searched, so a text that an earlier step already
    // produced would end the wait at once. Steps that share one event list need texts that differ.
    return WaitUntil([&] {
      for (const auto& e : events_.Records()) {
        if (e.text.find(text) != std::string::npos) return true;
      }
      return false;
    });
  }

  static bool WaitUntil(const std::function<bool()>& done) { return qvnx::testing::WaitUntil(20000, done); }

  size_t WaitForMails(size_t count) {
    std::unique_lock<std::mutex> lock(mailMutex_);
    // This wait uses the standard library's clock, not the scaled one: 20 real seconds are 400
    // seconds of engine time. On a timeout the current count is returned and the caller's
    // comparison reports the shortfall.
    mailCv_.wait_for(lock, std::chrono::seconds(20), [&] { return mails_.size() >= count; });
    return mails_.size();
  }

  // Sends a delivery receipt for `id` with `stat` to a session ("receiver" or "transmitter").
  bool Receipt(const std::string& to, const std::string& id, const std::string& stat) {
    // Builds the usual receipt layout, so ReceiptId ends the id at " sub:" and ReceiptStat ends
    // the stat at the blank before "err:".
    const std::string text = "id:" + id + " sub:001 dlvrd:001 submit date:2401011200 done date:2401011201 stat:" +
                             stat + " err:000 text:Hello";
    // The esm_class of 4 marks the deliver_sm as a delivery receipt. The text travels as hex, so
    // that control bytes in `stat` pass through the JSON command unchanged.
    return sim_.Command({{"op", "send"},
                         {"to", to},
                         {"command", "deliver_sm"},
                         {"params", {{"source_addr", "5551234"}, {"destination_addr", "5551"}, {"esm_class", 4}}},
                         {"bytes", {{"short_message", qvnx::base::HexEncode(text)}}}});
  }

  // Every PDU of that command the simulator has received so far (waits briefly for stragglers).
  int CountPdus(const std::string& command, int session = 0) {
    // Each PDU found is taken out of the simulator's queue, so a second call counts only what came
    // since. The loop ends when 300 ms pass without another one, which makes each call cost at
    // least that long.
    int n = 0;
    while (sim_.TakePdu(command, session, 300)) ++n;
    return n;
  }

  qvnx::testing::TempRoot root_;
  qvnx::eventlog::MemoryEventSink events_;
  // At this factor the engine's 30-second wait for a submit answer takes 1.5 real seconds, and the
  // 60-second link check wait takes 3.
  qvnx::sync::ScaledClock clock_{20.0};
  // Declared after clock_ so that it is destroyed first and the scaled clock is no longer
  // installed when it goes away.
  qvnx::sync::ScopedClock scopedClock_{&clock_};
  qvnx::testing::SmscSimulator sim_;
  MessageLog log_{"QVSV"};
  ClaimCheckList claims_;
  ReplyChoiceList replies_{"Yes", "No"};
  std::mutex mailMutex_;
  std::condition_variable mailCv_;
  std::vector<Mail> mails_;
  // Declared last, hence destroyed first: the log, the claims, the reply choices and the mail list
  // that the engine points to all outlive it, even when a test ends early.
  std::unique_ptr<CPageEngineSMPP> engine_;
};

// Each row binds a new engine from its own entry and checks the two binds and one page. Only the
// fields a row lists are compared, so a field left out of the JSON is not checked.
TEST_F(SmppEnginePeerTest, SubmitCarriesTheEntrysAddressesNumbersAndText) {
  struct Row {
    const char* label;
    std::string ids;
    std::string source;
    std::string pin;
    int32_t report;
    Json wantTx, wantRx, wantSubmit;
  };
  const Row rows[] = {
      {"prefix, entry numbers, one system id", "qvnx:secret:VMA", "5551~5~0~2~8~3", "(555) 123-4567", 0,
       {{"system_id", "qvnx"}, {"password", "secret"}, {"system_type", "VMA"}, {"interface_version", 0x33},
        {"addr_ton", 3}, {"addr_npi", 1}},
       {{"system_id", "qvnx"}, {"password", "secret"}, {"system_type", "VMA"}, {"addr_ton", 3}},
       {{"destination_addr", "445551234567"}, {"source_addr", "5551"}, {"source_addr_ton", 5},
        {"source_addr_npi", 0}, {"dest_addr_ton", 2}, {"dest_addr_npi", 8}, {"registered_delivery", 0},
        {"esm_class", 0}, {"data_coding", 0}}},
      {"delivery report, TX~RX values", "tx~rx:pw1~pw2:T1~T2", "777", "5550001", 1,
       {{"system_id", "tx"}, {"password", "pw1"}, {"system_type", "T1"}, {"addr_ton", 1}},
       {{"system_id", "rx"}, {"password", "pw2"}, {"system_type", "T2"}},
       {{"destination_addr", "445550001"}, {"source_addr", "777"}, {"source_addr_ton", 2}, {"source_addr_npi", 1},
        {"dest_addr_ton", 1}, {"dest_addr_npi", 1}, {"registered_delivery", 1}}},
  };
  // Raised before each page, so every row reads its own work file, starting with message 101.
  int32_t messageId = 100;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // The "~44" after the host is the destination prefix. In the first row the digits of "(555)
    // 123-4567" are kept and prefixed, which gives "445551234567". Its source field
    // "5551~5~0~2~8~3" supplies the source address, source TON 5 and NPI 0, destination TON 2 and
    // NPI 8, and the bind TON 3.
    Make(Entry("127.0.0.1~44", row.ids, row.source));
    ASSERT_TRUE(engine_->TxBound() && engine_->RxBound());
    auto tx = sim_.TakePdu("bind_transmitter");
    auto rx = sim_.TakePdu("bind_receiver");
    ASSERT_TRUE(tx && rx);
    for (const auto& [key, want] : row.wantTx.items()) EXPECT_EQ((*tx)["fields"][key], want) << key;
    for (const auto& [key, want] : row.wantRx.items()) EXPECT_EQ((*rx)["fields"][key], want) << key;

    ++messageId;
    // The hex escape ends at "!" because that is no hex digit; a letter from a to f in its place
    // would be read as part of the escape. Both replaced characters become one blank each, so the
    // length stays the same.
    EXPECT_EQ(Send(messageId, row.pin, "Hello\tworld\x85!", 0, row.report), kPageSent);
    auto submit = sim_.TakePdu("submit_sm");
    ASSERT_TRUE(submit);
    const Json& f = (*submit)["fields"];
    for (const auto& [key, want] : row.wantSubmit.items()) EXPECT_EQ(f[key], want) << key;
    EXPECT_EQ(f.value("short_message_hex", ""), qvnx::base::HexEncode("Hello world !"))
        << "control and high bytes go as blanks";
    EXPECT_NE(WorkFile(messageId).find("return_code = SENT"), std::string::npos) << WorkFile(messageId);
    // A claim needs a two-way page, a requested report and status 0. The second row requests a
    // report but is one-way, so it records none either.
    EXPECT_EQ(claims_.GetProviderCount(), 0u) << "a one-way page records no claim";
    engine_.reset();
  }
  for (const auto& e : events_.Records()) EXPECT_NE(e.type, qvnx::eventlog::kError) << e.text;
}

// One engine sends every row's page, so its submit interval carries over from row to row. With 2
// retries a page gets at most 3 attempts.
TEST_F(SmppEnginePeerTest, SubmitStatusesDecideThePage) {
  struct Row {
    const char* label;
    std::vector<int> statuses;
    int32_t wantStatus;
    uint16_t wantEvent;  // 0: none
    int wantSubmits;
    const char* wantWork;
    uint32_t wantInterval;
  };
  // Queue full (0x14, 20) counts as accepted in PageResult, hence "SENT" in the work file while
  // the page itself is marked delayed. Status 8 uses up all three attempts. For 0x410 (1040) the
  // wait comes at the start of the second attempt. The throttled row must stay last, because it
  // slows the engine for good: 100 ms is 10 pages a second, one less is 9, and 1000 / 9 is cut to
  // 111 ms.
  const Row rows[] = {
      {"accepted", {0}, kPageSent, 0, 1, "SENT", 100},
      {"queue full: delayed, retried later", {0x14}, kPageDelayed, 0, 1, "SENT", 100},
      {"invalid destination: no second try", {0x0B}, kPageFailed, 4001, 1, "4001", 100},
      {"system error on every try", {8, 8, 8}, kPageFailed, 4002, 3, "4002", 100},
      {"vendor 1040: waits, then sent", {0x410}, kPageSent, 0, 2, "SENT", 100},
      {"throttled 0x58: backs off, slows down, then sent", {0x58}, kPageSent, 0, 2, "SENT", 111},
  };
  Make(Entry(), 2);
  int32_t messageId = 200;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    events_.Clear();
    // The list answers the next submits in order; after it is used up the simulator accepts, which
    // is how a row with one bad status ends as sent on its second submit.
    ASSERT_TRUE(sim_.Command({{"op", "submit_status"}, {"statuses", row.statuses}})) << sim_.error();
    ++messageId;
    EXPECT_EQ(Send(messageId, "5551234", "Status test"), row.wantStatus);
    // Counting also empties the queue, so the next row starts from zero.
    EXPECT_EQ(CountPdus("submit_sm"), row.wantSubmits);
    EXPECT_NE(WorkFile(messageId).find(std::string("return_code = ") + row.wantWork), std::string::npos)
        << WorkFile(messageId);
    EXPECT_EQ(engine_->SubmitIntervalMs(), row.wantInterval);
    // A wantEvent of 0 equals none of these ids, so such a row requires that all four are absent.
    for (uint16_t id : {4000, 4001, 4002, 4013}) {
      EXPECT_EQ(Events(id).size(), id == row.wantEvent ? 1u : 0u) << "event " << id;
    }
    if (row.wantEvent == 4002) {
      ASSERT_EQ(Events(4002).size(), 1u);
      // The strings are pin, host, port and the SMSC's status in decimal.
      EXPECT_EQ(Events(4002)[0].strings, (std::vector<std::string>{"5551234", "127.0.0.1",
                                                                   std::to_string(sim_.port()), "8"}));
    }
  }
}

// Both pages are two-way with a report, because an accepted one then records a claim under the
// message id of the answer it took. That id shows which answer the engine matched to the second
// page.
TEST_F(SmppEnginePeerTest, MissingResponseFailsThePageAndALateOneIsNotTakenForTheNext) {
  // With no retries the first page is submitted once; a second attempt would add another submit_sm
  // and shift the message ids.
  Make(Entry(), 0);
  ASSERT_TRUE(sim_.Command({{"op", "hold_submit"}}));
  // Held without an answer, this page runs through the full response wait. The engine then clears
  // its pending sequence number, so the late answer has nothing to match.
  EXPECT_EQ(Send(301, "5551234", "First", 1, 1), kPageFailed);
  ASSERT_EQ(Events(4000).size(), 1u);
  EXPECT_EQ(Events(4000)[0].strings[0], "5551234");
  EXPECT_NE(WorkFile(301).find("return_code = 4000"), std::string::npos);

  // The second page waits while the first page's answer (accepted, id 5a000001) arrives ahead of its own.
  int32_t second = kPagePending;
  // Send blocks until its answer arrives, so it needs a thread of its own while this one releases
  // the held answers.
  std::thread page([&] { second = Send(302, "5551234", "Second", 1, 1); });
  ASSERT_TRUE(sim_.TakePdu("submit_sm"));
  // The second take makes sure that the second page's submit has arrived too. Releasing earlier
  // could deliver the first answer before the second page was waiting, and the test would miss the
  // case it is for.
  ASSERT_TRUE(sim_.TakePdu("submit_sm"));
  ASSERT_TRUE(sim_.Command({{"op", "release_submit"}}));
  // The join must come before `second` is read, since the other thread writes it without a lock.
  page.join();
  EXPECT_EQ(second, kPageSent);
  EXPECT_TRUE(claims_.FindClaim(engine_->AccessEntry(), "5a000002")) << "the claim carries the page's own id";
  EXPECT_FALSE(claims_.FindClaim(engine_->AccessEntry(), "5a000001")) << "the late answer was taken for the page";
}

// With the receiver gone, the link check asks the transmitter (answered) and, as it rebinds the receiver,
// asks it again: that answer comes after the wait, and refuses. The wait counts as unanswered (the link
// stays bound), and the late answer is dropped rather than taken as any later test's.
TEST_F(SmppEnginePeerTest, ALateEnquireLinkAnswerIsNotTakenForALaterOne) {
  // No retries and no page until the end, so the link traffic up to then comes from the engine's
  // own checks.
  Make(Entry(), 0);
  // Taking the first binds off the queue matters later: the next bind_receiver found must be the
  // rebind, and the final count of bind_transmitter must be 0.
  ASSERT_TRUE(sim_.TakePdu("bind_transmitter") && sim_.TakePdu("bind_receiver"));
  // Lets one enquire_link be answered and holds the answers after it.
  ASSERT_TRUE(sim_.Command({{"op", "hold_link"}, {"after", 1}}));
  ASSERT_TRUE(sim_.Command({{"op", "drop"}, {"to", "receiver"}}));
  // The first check comes only when the link thread gets to it, so this take is given a longer
  // limit.
  ASSERT_TRUE(sim_.TakePdu("enquire_link", 0, 20000));
  ASSERT_TRUE(sim_.TakePdu("enquire_link"));
  ASSERT_TRUE(sim_.TakePdu("bind_receiver")) << "the receiver is bound once the transmitter's wait is over";
  // The late answer carries a non-zero status so that it leaves a trace if it is matched wrongly:
  // it would be logged as a negative answer instead of a dropped one.
  ASSERT_TRUE(sim_.Command({{"op", "release_link"}, {"status", 0x58}}));
  const auto seen = [&](const char* text) {
    size_t n = 0;
    for (const auto& e : events_.Records()) n += e.text.find(text) != std::string::npos ? 1 : 0;
    return n;
  };
  // Waits for either text, so a wrong match ends the wait as well; the check after it then tells
  // the two apart.
  ASSERT_TRUE(WaitUntil([&] { return seen("Dropped enquire_link response") + seen("Received negative") > 0; }));
  EXPECT_EQ(seen("Received negative"), 0u) << "the late answer was taken for a link test";
  EXPECT_TRUE(engine_->TxBound() && engine_->RxBound());
  EXPECT_EQ(Send(311, "5551234", "After"), kPageSent);
  EXPECT_EQ(CountPdus("bind_transmitter"), 0) << "the transmitter was never bound again";
}

// Each status is answered to a new engine with one retry, so the number of bind attempts shows
// whether the engine took the refusal as final: 1 attempt when it did, 2 when it tried again.
TEST_F(SmppEnginePeerTest, RejectedBindGivesItsEventAndPagesFailOverToTheNextEntry) {
  struct Row {
    const char* label;
    int status;
    uint16_t wantEvent;
    std::string wantThird;  // third insertion string
    bool permanent;
    int wantBinds;          // bind_transmitter attempts with retries 1
  };
  // The third string names the value that was refused, or the status itself in the last row (0x0D
  // is 13). For a wrong password it is empty, so the password does not get into the event log.
  const Row rows[] = {
      {"wrong password: written empty, never again", 0x0E, 4010, "", true, 1},
      {"unknown system id", 0x0F, 4009, "qvnx", true, 1},
      {"bad system type", 0x53, 4011, "PC", true, 1},
      {"other status: tried again", 0x0D, 4008, "13", false, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    events_.Clear();
    // The "*" makes the status hold for both kinds of bind. It is set before Make, because the
    // engine has already tried to bind when Make returns.
    ASSERT_TRUE(sim_.Command({{"op", "bind_status"}, {"command", "*"}, {"status", row.status}}));
    Make(Entry(), 1);
    EXPECT_FALSE(engine_->TxBound());
    EXPECT_EQ(engine_->PermanentFailure(), row.permanent);
    ASSERT_EQ(Events(row.wantEvent).size(), 1u);
    EXPECT_EQ(Events(row.wantEvent)[0].strings,
              (std::vector<std::string>{"127.0.0.1", std::to_string(sim_.port()), row.wantThird}));
    // "secret" is the password in the default entry, and it must not turn up in the text of any
    // event.
    for (const auto& e : events_.Records()) EXPECT_EQ(e.text.find("secret"), std::string::npos) << e.text;

    // The page fails at once, without a work-file result, and goes on to the device's next entry.
    EXPECT_EQ(Send(400, "5551234", "Not bound"), kPageFailed);
    ASSERT_EQ(Events(4013).size(), 1u);
    EXPECT_EQ(Events(4013)[0].strings[0], "5551234");
    EXPECT_EQ(WorkFile(400), "");
    // The engine is stopped before counting, so its link thread cannot add another bind to the
    // total.
    engine_.reset();
    EXPECT_EQ(CountPdus("bind_transmitter"), row.wantBinds);
    EXPECT_EQ(CountPdus("submit_sm"), 0);
  }
}

// The simulator numbers accepted pages 5a000001, 5a000002 and so on; the receipts below refer to
// these two claims.
TEST_F(SmppEnginePeerTest, DeliveryReceiptOnTheReceiverBindIsMatchedToItsClaim) {
  Make(Entry());
  ASSERT_EQ(Send(501, "5551234", "Two-way one", 1, 1), kPageSent);  // claim 5a000001
  // The second page's recipient is named by an address: its receipt names it masked.
  ASSERT_EQ(Send(502, "5551234", "Two-way two", 1, 1, "PAGE:a/SNPP:h:444:0:1:u:PW:80/1"), kPageSent);  // 5a000002
  struct Step {
    const char* label;
    const char* to;
    std::string id;
    const char* stat;
    const char* marker;  // an event text that shows the receipt was handled without a mail
    size_t wantMails;
  };
  // The steps build on each other. An undelivered receipt returns before the claim's report flag
  // is touched, so 5a000002 can still be answered in the last step. A delivered one clears the
  // flag, so its repetition sends nothing. The decimal row sends 1509949441, ten digits that stay
  // whole because the id runs up to " sub:", and it must still find the claim stored in hex.
  const Step steps[] = {
      {"on the transmitter connection: not a receipt", "transmitter", "5a000001", "DELIVRD",
       "not on a bound receiver connection", 0},
      {"not delivered: logged, no mail", "receiver", "5a000002", "UNDELIV", "reports UNDELIV:", 0},
      {"a stat with control bytes: shown escaped", "receiver", "5a000002", "UNDELIV\x1b[31m",
       "reports UNDELIV\\x1B[31m:", 0},
      {"delivered, id in decimal", "receiver", std::to_string(0x5a000001), "DELIVRD", nullptr, 1},
      {"the same receipt again: no second mail", "receiver", "5a000001", "DELIVRD", nullptr, 1},
      {"the other claim, delivered after all", "receiver", "5a000002", "DELIVRD", nullptr, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    ASSERT_TRUE(Receipt(step.to, step.id, step.stat)) << sim_.error();
    // Every receipt is acknowledged, including the one that arrives on the transmitter and is not
    // handled as a receipt.
    ASSERT_TRUE(sim_.TakePdu("deliver_sm_resp"));
    // Where no mail is due there is nothing to count up to, so the step waits for the event that
    // shows the receipt was handled.
    if (step.marker != nullptr) {
      EXPECT_TRUE(WaitForEventText(step.marker));
    } else {
      // For the repeated receipt the count of 1 is already reached and this returns at once. A
      // second mail for that claim would take the place of the other claim's mail in the checks
      // after the loop.
      WaitForMails(step.wantMails);
    }
    std::lock_guard<std::mutex> lock(mailMutex_);
    EXPECT_EQ(mails_.size(), step.wantMails);
  }
  ASSERT_EQ(mails_.size(), 2u);
  // The masked form leaves out the pin "a", the password "PW" and the trailing "1" of the
  // recipient's address.
  EXPECT_EQ(mails_[1].body, "Your message has been received by PAGE:/SNPP:h:444:0:1:u::80/.")
      << "each claim answered once, in order";
  EXPECT_EQ(mails_[0].fromName, kSentTo);
  EXPECT_EQ(mails_[0].fromAddress, kDevice);
  EXPECT_EQ(mails_[0].to, kSender);
  EXPECT_EQ(mails_[0].subject, "Text Message Delivery Receipt");
  EXPECT_EQ(mails_[0].body, "Your message has been received by Bob.");
}

// Covers the time between losing the transmitter and binding it again; the receiver's connection
// is left alone throughout.
TEST_F(SmppEnginePeerTest, DroppedTransmitterFailsPagesUntilTheLinkThreadRebindsIt) {
  Make(Entry(), 0);
  ASSERT_TRUE(engine_->TxBound());
  // Set before the drop, so the link thread's rebind attempts are refused and the page below is
  // certain to meet an unbound transmitter.
  ASSERT_TRUE(sim_.Command({{"op", "bind_status"}, {"command", "bind_transmitter"}, {"status", 8}}));
  ASSERT_TRUE(sim_.Command({{"op", "drop"}, {"to", "transmitter"}}));
  ASSERT_TRUE(WaitUntil([&] { return !engine_->TxBound(); }));

  EXPECT_EQ(Send(601, "5551234", "While down"), kPageFailed);
  EXPECT_EQ(Events(4013).size(), 1u);
  // Shows that the link thread did try meanwhile. Status 8 is not one of the permanent refusals,
  // so it goes on trying.
  EXPECT_TRUE(WaitForEventText("The bind request was rejected with error code 8."));
  EXPECT_TRUE(engine_->RxBound()) << "the receiver stays up meanwhile";

  // From here a bind is accepted again, and the wait below ends with the link thread's next
  // attempt.
  ASSERT_TRUE(sim_.Command({{"op", "bind_status"}, {"command", "bind_transmitter"}, {"status", 0}}));
  ASSERT_TRUE(WaitUntil([&] { return engine_->TxBound(); })) << "the link thread rebinds at its next check";
  EXPECT_EQ(Send(602, "5551234", "Up again"), kPageSent);
}

// Differs from a rejected bind in that no connection comes about at all; the engine must report
// event 4005 and stay willing to connect.
TEST_F(SmppEnginePeerTest, RefusedConnectIsTriedAgainOnceTheSmscIsBack) {
  // One connect attempt (the default scheme) that is refused: the provider is down for now, not for good.
  ASSERT_TRUE(sim_.Command({{"op", "listen"}, {"on", false}})) << sim_.error();
  Make(Entry(), 0);
  EXPECT_FALSE(engine_->TxBound());
  EXPECT_FALSE(engine_->PermanentFailure());
  // Only the first event is examined, since the link thread may have added further attempts by
  // now.
  ASSERT_FALSE(Events(4005).empty());
  // The third string is the kit's result code printed as a signed number, hence the cast.
  EXPECT_EQ(Events(4005)[0].strings,
            (std::vector<std::string>{"127.0.0.1", std::to_string(sim_.port()),
                                      std::to_string(static_cast<int32_t>(qvnx::smsc::kSxErrRefused))}));
  EXPECT_EQ(Send(801, "5551234", "While down"), kPageFailed);
  EXPECT_EQ(Events(4013).size(), 1u);

  ASSERT_TRUE(sim_.Command({{"op", "listen"}, {"on", true}})) << sim_.error();
  // Both connections are awaited, since each is bound separately.
  ASSERT_TRUE(WaitUntil([&] { return engine_->TxBound() && engine_->RxBound(); }))
      << "the link thread connects again at its next check";
  EXPECT_EQ(Send(802, "5551234", "Back up"), kPageSent);
}

// Two rows check which field carries the text, two check that a refusal ends the page without the
// response wait. One refusal comes from the SMSC, the other from the kit before anything is sent.
TEST_F(SmppEnginePeerTest, LongPagesGoAsMessagePayloadAndEveryRefusalEndsThePageAtOnce) {
  const std::string kitRange = std::to_string(static_cast<int32_t>(qvnx::smsc::kSxErrRange));
  struct Row {
    const char* label;
    size_t length;
    int nack;  // status of a generic_nack answering the submit_sm; -1: a normal answer
    int32_t wantStatus;
    uint16_t wantEvent;     // 0: none
    std::string wantCode;   // the event's fourth insertion string
    bool wantSubmit;        // whether a submit_sm reaches the SMSC
  };
  const Row rows[] = {
      {"254 bytes: a short message", 254, -1, kPageSent, 0, "", true},
      {"300 bytes: message_payload", 300, -1, kPageSent, 0, "", true},
      {"generic_nack: refused at once", 20, 3, kPageFailed, 4002, "3", true},
      {"more than a submit_sm carries: refused by the kit at once", 65536, -1, kPageFailed, 4002, kitRange, false},
  };
  // The entry's last field is set to 70000, above the longest row's 65536, so that the full text
  // reaches the submit. With no retries each page is tried once.
  Make(Entry("127.0.0.1", "qvnx:secret:PC", "5551", "70000"), 0);
  int32_t messageId = 900;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    events_.Clear();
    if (row.nack >= 0) {
      ASSERT_TRUE(sim_.Command({{"op", "submit_nack"}, {"status", row.nack}})) << sim_.error();
    }
    std::string text;
    // One character is added per pass, so `i` is also its position: every tenth is a blank, the
    // others run through the alphabet. The last one is then replaced by a full stop, because at
    // 300 characters it would be a blank.
    for (size_t i = 0; text.size() < row.length; ++i) text.push_back(i % 10 == 9 ? ' ' : static_cast<char>('a' + i % 26));
    text.back() = '.';
    EXPECT_EQ(Send(++messageId, "5551234", text), row.wantStatus);
    // Event 4000 belongs to a page whose response time ran out. The kit's refusal is seen in
    // SendSubmit, and the generic_nack counts as the answer, so neither gets that far.
    EXPECT_TRUE(Events(4000).empty()) << "no wait for an answer that cannot come";
    if (row.wantEvent != 0) {
      ASSERT_EQ(Events(row.wantEvent).size(), 1u);
      EXPECT_EQ(Events(row.wantEvent)[0].strings,
                (std::vector<std::string>{"5551234", "127.0.0.1", std::to_string(sim_.port()), row.wantCode}));
      EXPECT_NE(WorkFile(messageId).find("return_code = " + std::to_string(row.wantEvent)), std::string::npos);
    }
    // A submit that must arrive gets a generous limit; one that must not costs only 300 ms of
    // waiting.
    auto submit = sim_.TakePdu("submit_sm", 0, row.wantSubmit ? 10000 : 300);
    EXPECT_EQ(submit.has_value(), row.wantSubmit);
    // The refused page did reach the SMSC, but its fields are not compared.
    if (!submit || row.wantStatus != kPageSent) continue;
    const Json& f = (*submit)["fields"];
    const bool payload = row.length > 254;
    // The whole text must be in exactly one of the two fields, with the other empty.
    EXPECT_EQ(f.value("short_message_hex", ""), payload ? "" : qvnx::base::HexEncode(text));
    EXPECT_EQ(f.value("message_payload_hex", ""), payload ? qvnx::base::HexEncode(text) : "");
  }
}

TEST_F(SmppEnginePeerTest, RequestsFromTheSmscAreAnswered) {
  Make(Entry());
  struct Row {
    const char* command;
    const char* to;
    const char* wantResponse;
  };
  // The unbind stands last because it ends the transmitter's session, which the row before it
  // still needs.
  const Row rows[] = {{"enquire_link", "receiver", "enquire_link_resp"},
                      {"enquire_link", "transmitter", "enquire_link_resp"},
                      {"unbind", "transmitter", "unbind_resp"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " on " + row.to);
    ASSERT_TRUE(sim_.Command({{"op", "send"}, {"to", row.to}, {"command", row.command}, {"params", Json::object()}}));
    // The simulator reports the PDU it sent together with the sequence number it used, which the
    // test cannot know beforehand.
    auto sent = sim_.Take([&](const Json& e) { return e.value("ev", "") == "sent" && e.value("command", "") == row.command; });
    ASSERT_TRUE(sent);
    auto resp = sim_.TakePdu(row.wantResponse);
    ASSERT_TRUE(resp);
    // The fallbacks differ (0 and 1), so a sequence number missing on both sides cannot pass as a
    // match.
    EXPECT_EQ(resp->value("seq", 0u), sent->value("seq", 1u));
    EXPECT_EQ(resp->value("status", -1), 0);
  }
}

// Sends a page first, so the stop is tested on connections that have been in use.
TEST_F(SmppEnginePeerTest, StopsCleanlyWithBothBindsUp) {
  Make(Entry());
  ASSERT_TRUE(engine_->TxBound() && engine_->RxBound());
  ASSERT_EQ(Send(701, "5551234", "Before the stop"), kPageSent);
  engine_.reset();  // link thread joined, both unbound and disconnected, no callback left
  // One unbind for the transmitter and one for the receiver.
  EXPECT_EQ(CountPdus("unbind"), 2);
  // The two connections may close in either order, so each pass accepts a close from any session.
  for (int closed = 0; closed < 2; ++closed) {
    EXPECT_TRUE(sim_.Take([](const Json& e) { return e.value("ev", "") == "close"; }));
  }
  // An orderly stop must not be logged as a lost connection or any other error.
  for (const auto& e : events_.Records()) EXPECT_NE(e.type, qvnx::eventlog::kError) << e.text;
}

}  // namespace
