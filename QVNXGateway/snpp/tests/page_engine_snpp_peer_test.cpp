// The SNPP engine against a scripted SNPP server on loopback, plain and TLS.

#include "QVNXGateway/snpp/page_engine_snpp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <optional>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/flow/claim_check_list.h"
#include "QVNXGateway/log/message_log.h"
#include "QVNXGateway/process/process_state.h"
#include "QVNXGateway/process/service_process.h"
#include "platform/base/files.h"
#include "platform/base/win32_error.h"
#include "platform/eventlog/eventlog.h"
#include "platform/net/tls_settings.h"
#include "platform/registry/registry.h"
#include "platform/sync/clock.h"
#include "tests/support/loopback_server.h"
#include "tests/support/program_runner.h"
#include "tests/support/snpp_test_server.h"
#include "tests/support/temp_root.h"
#include "tests/support/test_certificates.h"

namespace {

using qvnx::testing::CertPair;
using qvnx::testing::GetTestCertificates;
using qvnx::testing::ServerTls;
using qvnx::testing::SnppTestServer;
using Lines = std::vector<std::string>;

constexpr const char* kSender = "ann@example.com";
// Nothing connects to the host in this string. It travels with the page as its address, and the
// two-way test expects to find it unchanged in the claim.
constexpr const char* kDevice = "T/SNPP:host/5551234///160/0/0/ffffff/ffffff";

// The result is an optional so that it can stand beside std::nullopt, both in a conditional
// expression and in a case table where some servers speak plain text.
std::optional<ServerTls> Tls(const CertPair& pair) { return ServerTls{pair.cert_file, pair.key_file, false}; }

// One recipient's page as the call list holds it.
struct TestPage {
  // The engine is given the address of this cell and of pageNumber, so a TestPage has to stay in
  // place for as long as the engine that queued it. Tests declare pages outside the engine's scope
  // and create vectors of them at full size before queueing.
  PageStatusCell status{kPagePending};
  int32_t pageNumber = -1;
};

// Shared ground for the tests: a temporary root for work files, an in-memory event sink, a fast
// clock and a message log. A test typically starts a scripted server, queues pages on an engine,
// calls SendAlpha, and then compares four views of the outcome: the lines the server received, the
// page status, the failure events and the work file.
class SnppEngineTest : public ::testing::Test {
 protected:
  // The CA file must be in the registry before an engine makes a TLS connection, because the
  // servers' certificates are test certificates. The log settings decide where work files go and
  // how they are named, and WorkFile() rebuilds the same path, so the directory and the SRV prefix
  // have to match there.
  SnppEngineTest() {
    qvnx::registry::RegKey key;
    EXPECT_EQ(key.Create(qvnx::registry::Hive::kLocalMachine, qvnx::net::kNetworkKey), ERROR_SUCCESS);
    EXPECT_EQ(key.SetString(qvnx::net::kExtraCaFileValue, GetTestCertificates().ca_file), ERROR_SUCCESS);
    const auto work = root_.path() / "work";
    std::filesystem::create_directories(work);
    log_.Settings().ProgressLogging = 1;
    log_.Settings().ProgressLoggingDirectory = work.string();
    log_.SetWorkFilePrefix("SRV");
  }
  // Two tests turn SNPP tracing on. Resetting the mask here rather than at their ends also covers
  // a test that an ASSERT leaves early, so tracing does not carry over into the next one.
  ~SnppEngineTest() override { SetDebugMask(0); }

  // An entry for the server: TLS entries name "localhost", which its certificates carry.
  static std::string Entry(const SnppTestServer& server, bool tls, const std::string& rest = ":0") {
    return std::string("SNPP:") + (tls ? "localhost" : "127.0.0.1") + ":" + std::to_string(server.port()) + ":" +
           (tls ? "1" : "0") + rest;
  }
  static void Queue(CPageEngineSNPP& engine, TestPage& page, int32_t id, const std::string& pin,
                    const std::string& text, const ReplyChoiceList* choices = nullptr, int32_t twoWay = 0,
                    int32_t maxLength = 160) {
    QueuedPage queued;
    queued.MessageId = id;
    queued.Pin = pin;
    queued.Text = text;
    // The queued page holds pointers to the caller's status and page number, and below to the
    // reply choices. The caller must keep these alive until the engine is done with the page.
    queued.Status = &page.status;
    queued.PageCount = &page.pageNumber;
    queued.TwoWay = twoWay;
    queued.SenderAddress = kSender;
    queued.SentTo = "Bob";
    queued.Address = kDevice;
    queued.ReplyChoices = choices;
    // Passing reply choices also asks for a report. The two-way test relies on this when it
    // expects a report flag of 1 on the claim of the last part.
    queued.ReportRequested = choices != nullptr ? 1 : 0;
    engine.QueueAlphaWithBreaks(std::move(queued), PageLimits{maxLength, 10});
  }
  // Id 11 is read from work/SRV11.wrk. Tests that look for a result use a new id for each page,
  // since a block left by an earlier case would otherwise satisfy the search.
  std::string WorkFile(int32_t id) const {
    std::string text;
    // A work file not written (yet) reads as empty.
    (void)qvnx::base::ReadWholeFile((root_.path() / "work" / ("SRV" + std::to_string(id) + ".wrk")).string(), text);
    return text;
  }
  // The engine's failure events (3000-3010), in order.
  std::vector<qvnx::eventlog::EventRecord> Failures() const {
    std::vector<qvnx::eventlog::EventRecord> out;
    for (const auto& r : events_.Records()) {
      // Both ends are included. Records outside the range, such as traces, are left out so that
      // tests can count failures exactly; tests that care about every record read events_
      // directly.
      if (r.event_id >= 3000 && r.event_id <= 3010) out.push_back(r);
    }
    return out;
  }

  qvnx::testing::TempRoot root_;
  qvnx::eventlog::MemoryEventSink events_;
  static constexpr uint32_t kClockScale = 20;  // an 8-second reply wait takes 0.4 s
  qvnx::sync::ScaledClock clock_{kClockScale};
  // This takes the address of clock_ and so must be declared after it: members are destroyed in
  // reverse order, and the scaled clock has to outlive its use.
  qvnx::sync::ScopedClock useClock_{&clock_};
  MessageLog log_{"QVSV"};
};

TEST_F(SnppEngineTest, DeliversEveryPageWithItsPinAndTextPlainAndTls) {
  for (bool tls : {false, true}) {
    SnppTestServer server(tls ? Tls(GetTestCertificates().server) : std::nullopt);
    const std::string entry = Entry(server, tls);
    // The two passes share one work directory, so they use different ids: 11 and 12 for plain, 21
    // and 22 for TLS.
    const int32_t id = tls ? 20 : 10;
    ReplyChoiceList choices{"Yes", "No"};
    TestPage first, second;
    {
      // The second argument is the number of further attempts after the first. A page refused on
      // every attempt is therefore tried twice when it is 1, and once when it is 0.
      CPageEngineSNPP engine(entry, 2, &log_);
      Queue(engine, first, id + 1, "555-1234", "Hello there");
      Queue(engine, second, id + 2, "777", "Lunch?", &choices);
      EXPECT_EQ(engine.SendAlpha(0), 1) << tls;
      // SendAlpha closes the connection itself before it returns; this is checked while the engine
      // still exists, so its destructor plays no part.
      EXPECT_FALSE(engine.IsConnected());
    }
    ASSERT_TRUE(server.WaitForSessions(1));
    // Both pages share one session because the entry's pages field is 0, which sets no limit. The
    // PIN "555-1234" goes out as digits only, MCRE lines appear only for the page with choices,
    // and RESE follows each SEND so that the next page starts a new transaction.
    EXPECT_EQ(server.Sessions(), std::vector<Lines>({{"PAGE 5551234", "MESS Hello there", "SEND", "RESE", "PAGE 777",
                                                       "MESS Lunch?", "MCRE Yes", "MCRE No", "SEND", "RESE", "QUIT"}}))
        << tls;
    EXPECT_EQ(first.status.load(), kPageSent);
    EXPECT_EQ(second.status.load(), kPageSent);
    EXPECT_TRUE(Failures().empty());
    // The work file: the entry, SENT, and the sent stamp only for the page that carried the choices.
    const std::string work = WorkFile(id + 1);
    EXPECT_NE(work.find("submit_path = SNPP " + entry + "\r\n"), std::string::npos) << work;
    EXPECT_NE(work.find("return_code = SENT\r\n"), std::string::npos) << work;
    EXPECT_EQ(work.find("sent_ts"), std::string::npos) << work;
    EXPECT_NE(WorkFile(id + 2).find("sent_ts = "), std::string::npos);
  }
}

TEST_F(SnppEngineTest, LoginComesFirstAndARefusedLoginFailsEveryPage) {
  // Tracing is on so that the password check at the end of the loop also covers trace records, not
  // just failure events.
  SetDebugMask(kTraceSnpp);
  struct Case {
    const char* reply;
    int32_t status;
    size_t events;
  };
  const Case cases[] = {{"250 Login Accepted", kPageSent, 0}, {"550 Login Failed", kPageFailed, 2}};
  int32_t id = 30;
  for (const Case& c : cases) {
    events_.Clear();
    SnppTestServer server;
    server.Script("LOGI", {c.reply});
    const std::string entry = Entry(server, false, ":0:ann:s3cret");
    TestPage a, b;
    {
      CPageEngineSNPP engine(entry, 1, &log_);
      Queue(engine, a, ++id, "1", "first");
      Queue(engine, b, ++id, "2", "second");
      EXPECT_EQ(engine.SendAlpha(0), 1);
    }
    ASSERT_TRUE(server.WaitForSessions(1));
    const auto sessions = server.Sessions();
    // One session even though the engine may make a further attempt: a refused login is not tried
    // again, and it fails both pages at once.
    ASSERT_EQ(sessions.size(), 1u) << c.reply;
    ASSERT_FALSE(sessions[0].empty());
    EXPECT_EQ(sessions[0][0], "LOGI ann s3cret");
    EXPECT_EQ(a.status.load(), c.status) << c.reply;
    EXPECT_EQ(b.status.load(), c.status) << c.reply;
    const auto failures = Failures();
    ASSERT_EQ(failures.size(), c.events) << c.reply;
    for (size_t i = 0; i < failures.size(); ++i) {
      EXPECT_EQ(failures[i].event_id, 3009);
      // The first string is the PIN. The pages were queued with PINs "1" and "2", so i + 1 gives
      // the expected value and also proves that the events come in queue order.
      EXPECT_EQ(failures[i].strings, Lines({std::to_string(i + 1), "127.0.0.1", std::to_string(server.port()),
                                            "Login Failed"}));
    }
    if (c.status == kPageFailed) {
      EXPECT_EQ(sessions[0].size(), 1u) << "nothing after the refused login";
      // By now id belongs to the second page of this case, 34 in the refused one.
      EXPECT_EQ(WorkFile(id), "") << "a page that never reached the server gets no result block";
    }
    for (const auto& r : events_.Records()) {
      EXPECT_EQ(r.text.find("s3cret"), std::string::npos) << r.text;
    }
  }
}

TEST_F(SnppEngineTest, PagesPerConnectionOpensNewConnections) {
  struct Case {
    const char* field;
    int pages;
    std::vector<size_t> pagesPerSession;
  };
  // An empty field means one page per connection, 0 means no limit, and a positive number is the
  // most pages a connection carries: 7 pages at 3 each make sessions of 3, 3 and 1.
  const Case cases[] = {
      {"", 3, {1, 1, 1}},
      {"0", 3, {3}},
      {"3", 7, {3, 3, 1}},
  };
  for (const Case& c : cases) {
    SnppTestServer server;
    // Created at full size because the engine keeps pointers into the elements; growing the vector
    // after queueing would leave them dangling.
    std::vector<TestPage> pages(c.pages);
    {
      CPageEngineSNPP engine(Entry(server, false, std::string(":") + c.field), 1, &log_);
      for (int i = 0; i < c.pages; ++i) Queue(engine, pages[i], 40 + i, std::to_string(100 + i), "page");
      EXPECT_EQ(engine.SendAlpha(0), 1);
    }
    ASSERT_TRUE(server.WaitForSessions(c.pagesPerSession.size()));
    std::vector<size_t> got;
    for (const auto& session : server.Sessions()) {
      // Counting PAGE commands gives the pages per session. The QUIT check below shows that a
      // connection given up because it reached its limit is still closed in the regular way.
      got.push_back(std::count_if(session.begin(), session.end(), [](const std::string& l) { return l.rfind("PAGE", 0) == 0; }));
      EXPECT_EQ(session.back(), "QUIT") << "field '" << c.field << "'";
    }
    EXPECT_EQ(got, c.pagesPerSession) << "field '" << c.field << "'";
    for (const auto& p : pages) EXPECT_EQ(p.status.load(), kPageSent);
  }
}

// Each row refuses one command, and the event id tells which step failed: 3005 for PAGE, 3006 for
// MESS and MCRE alike, 3007 for SEND. The script's last reply is used again for later commands, so
// one entry refuses both attempts of both pages.
TEST_F(SnppEngineTest, ARefusedStepFailsThePageWithItsEvent) {
  struct Case {
    const char* word;
    const char* reply;
    uint16_t event;
    const char* replyText;  // nullptr: the event has no reply text (no reply at all)
    size_t sessions;
    bool closes;            // a 4xx: the second page fails at once, without a work-file block
  };
  const Case cases[] = {
      {"PAGE", "554 Invalid Pager ID", 3005, "Invalid Pager ID", 1, false},
      {"MESS", "550 Message Too Long", 3006, "Message Too Long", 1, false},
      {"MCRE", "550 Too Many Choices", 3006, "Too Many Choices", 1, false},
      {"SEND", "554 Message Failed", 3007, "Message Failed", 1, false},
      {"PAGE", "421 Too Many Errors, Goodbye", 3005, "Too Many Errors, Goodbye", 2, true},
  };
  int32_t id = 100;
  // Both pages carry a choice so that an MCRE is sent and the row that refuses it has something to
  // refuse.
  ReplyChoiceList choices{"Yes"};
  for (const Case& c : cases) {
    const std::string label = std::string(c.word) + " " + c.reply;
    events_.Clear();
    SnppTestServer server;
    server.Script(c.word, {c.reply});
    const int32_t first = ++id, second = ++id;
    TestPage a, b;
    {
      CPageEngineSNPP engine(Entry(server, false), 1, &log_);
      Queue(engine, a, first, "42", "one", &choices);
      Queue(engine, b, second, "43", "two", &choices);
      // The result is 1 although both pages fail: it reports that the provider was reached. For
      // the same reason the pages end as failed, not pending, even though a fallback is left.
      EXPECT_EQ(engine.SendAlpha(1), 1) << label;
    }
    ASSERT_TRUE(server.WaitForSessions(c.sessions)) << label;
    EXPECT_EQ(a.status.load(), kPageFailed) << label;
    EXPECT_EQ(b.status.load(), kPageFailed) << label;
    const auto failures = Failures();
    // One event per page, not per attempt: page 42 is refused twice but reported once. In the 421
    // row the second page gets its event too, although it was never sent.
    ASSERT_EQ(failures.size(), 2u) << label;
    const std::string port = std::to_string(server.port());
    for (size_t i = 0; i < 2; ++i) {
      Lines want{i == 0 ? "42" : "43", "127.0.0.1", port};
      if (c.replyText != nullptr) want.push_back(c.replyText);
      EXPECT_EQ(failures[i].event_id, c.event) << label;
      EXPECT_EQ(failures[i].strings, want) << label;
    }
    const auto sessions = server.Sessions();
    EXPECT_EQ(sessions.size(), c.sessions) << label;
    const std::string code = "return_code = " + std::to_string(c.event) + "\r\n";
    EXPECT_NE(WorkFile(first).find(code), std::string::npos) << label << WorkFile(first);
    if (c.closes) {
      // Each attempt had its own connection, ended by the refusal; the second page found none.
      EXPECT_EQ(sessions, std::vector<Lines>({{"PAGE 42"}, {"PAGE 42"}})) << label;
      EXPECT_EQ(WorkFile(second), "") << label;
    } else {
      // 5xx: the transaction is reset on the same connection and the page tried again.
      ASSERT_FALSE(sessions.empty());
      const Lines& lines = sessions[0];
      const auto refused = std::find_if(lines.begin(), lines.end(),
                                        [&](const std::string& l) { return l.rfind(c.word, 0) == 0; });
      ASSERT_NE(refused, lines.end()) << label;
      // The step after the refused command is read below, so its existence is asserted first;
      // dereferencing the end iterator would be undefined.
      ASSERT_NE(refused + 1, lines.end()) << label;
      EXPECT_EQ(*(refused + 1), "RESE") << label;
      EXPECT_EQ(std::count(lines.begin(), lines.end(), "PAGE 42"), 2) << label;
      EXPECT_EQ(lines.back(), "QUIT") << label;
      EXPECT_NE(WorkFile(second).find(code), std::string::npos) << label;
    }
  }
}

TEST_F(SnppEngineTest, AConnectionTheServerDropsIsOpenedAgainForTheNextAttempt) {
  struct Case {
    const char* word;
    std::vector<std::string> replies;  // the word's script: each attempt takes the next reply
    int32_t status;
    std::vector<Lines> sessions;
  };
  const Lines sentPage = {"PAGE 42", "MESS dropped", "SEND", "RESE", "QUIT"};
  // A single kDrop drops both attempts, since the last reply of a script repeats. In the MESS row
  // the second attempt gets the accepting reply, and the page is sent again from PAGE on, because
  // the new connection knows nothing of the first.
  const Case cases[] = {
      {"PAGE", {SnppTestServer::kDrop}, kPageFailed, {{"PAGE 42"}, {"PAGE 42"}}},
      {"SEND", {SnppTestServer::kDrop}, kPageFailed, {{"PAGE 42", "MESS dropped", "SEND"}, {"PAGE 42", "MESS dropped", "SEND"}}},
      {"MESS", {SnppTestServer::kDrop, "250 Message OK"}, kPageSent, {{"PAGE 42", "MESS dropped"}, sentPage}},
  };
  int32_t id = 200;
  for (const Case& c : cases) {
    const std::string label = std::string(c.word) + " " + std::to_string(c.replies.size());
    events_.Clear();
    SnppTestServer server;
    server.Script(c.word, c.replies);
    TestPage page;
    ++id;
    {
      CPageEngineSNPP engine(Entry(server, false), 1, &log_);
      Queue(engine, page, id, "42", "dropped");
      EXPECT_EQ(engine.SendAlpha(1), 1) << label;
    }
    ASSERT_TRUE(server.WaitForSessions(c.sessions.size())) << label;
    EXPECT_EQ(server.Sessions(), c.sessions) << label;
    EXPECT_EQ(page.status.load(), c.status) << label;
    const auto failures = Failures();
    if (c.status == kPageSent) {
      EXPECT_TRUE(failures.empty()) << label;
      EXPECT_NE(WorkFile(id).find("return_code = SENT\r\n"), std::string::npos) << label;
      continue;
    }
    ASSERT_EQ(failures.size(), 1u) << label;
    EXPECT_EQ(failures[0].event_id, 3008) << label;
    // A dropped connection yields event 3008 whichever command was pending, and there is no reply
    // text to add, so the strings end with the port.
    EXPECT_EQ(failures[0].strings, Lines({"42", "127.0.0.1", std::to_string(server.port())})) << label;
    EXPECT_NE(WorkFile(id).find("return_code = 3008\r\n"), std::string::npos) << label;
  }
}

// A command whose answer has not come whole when its wait ends ends its connection, and nothing more is
// sent on it: the answer, should it come later, would pass for the next command's. The next attempt,
// or the next page, connects anew. A late answer here comes 12 s after its command (the wait is 8 s).
TEST_F(SnppEngineTest, ACommandNotAnsweredInTimeEndsItsConnection) {
  // The server counts real time while the engine's clock runs 20 times faster: 12000 / 20 = 600 ms
  // real, against a wait of 8000 / 20 = 400 ms. The answer thus arrives about 200 ms after the
  // engine stopped waiting for it.
  const uint32_t lateMs = 12000 / kClockScale;
  struct Case {
    const char* label;
    const char* word;
    std::vector<std::string> replies;  // the word's script: each use takes the next reply
    std::vector<int32_t> status;       // one page a status (PINs 42, 43, ...)
    std::vector<Lines> sessions;
  };
  const Lines refused = {"PAGE 42"};
  const Lines sent = {"PAGE 42", "MESS hello", "SEND", "RESE", "QUIT"};
  const Lines unsent = {"PAGE 42", "MESS hello", "SEND"};
  // In the digits row bytes keep arriving, which must not extend the wait: the whole line has to
  // come in time. In the RESE row page 42 was already accepted by SEND, so it stays sent and is
  // not repeated; only its connection is lost, which is why that session has no QUIT.
  const Case cases[] = {
      {"PAGE answered late on every connection", "PAGE", {SnppTestServer::Late(lateMs, "250 Pager ID Accepted")},
       {kPageFailed}, {refused, refused}},
      {"PAGE answered late on the first connection", "PAGE",
       {SnppTestServer::Late(lateMs, "250 Pager ID Accepted"), "250 Pager ID Accepted"}, {kPageSent}, {refused, sent}},
      {"PAGE answered by digits without a line end", "PAGE", {SnppTestServer::kDrip}, {kPageFailed}, {refused, refused}},
      {"SEND not answered", "SEND", {SnppTestServer::kSilent}, {kPageFailed}, {unsent, unsent}},
      {"RESE answered late: the next page connects anew", "RESE",
       {SnppTestServer::Late(lateMs, "250 RESET OK"), "250 RESET OK"}, {kPageSent, kPageSent},
       {{"PAGE 42", "MESS hello", "SEND", "RESE"}, {"PAGE 43", "MESS hello", "SEND", "RESE", "QUIT"}}},
  };
  int32_t id = 250;
  for (const Case& c : cases) {
    events_.Clear();
    SnppTestServer server;
    server.Script(c.word, c.replies);
    std::vector<TestPage> pages(c.status.size());
    {
      CPageEngineSNPP engine(Entry(server, false), 1, &log_);
      for (size_t i = 0; i < pages.size(); ++i) Queue(engine, pages[i], ++id, std::to_string(42 + i), "hello");
      EXPECT_EQ(engine.SendAlpha(0), 1) << c.label;
    }
    EXPECT_TRUE(server.WaitForSessions(c.sessions.size(), 5000)) << c.label;
    EXPECT_EQ(server.Sessions(), c.sessions) << c.label;
    // PINs of the pages expected to fail, in queue order. The list serves as the expected event
    // count as well as the first string of each event, and is empty where all pages are sent.
    std::vector<std::string> pins;
    for (size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(pages[i].status.load(), c.status[i]) << c.label << " page " << i;
      if (c.status[i] == kPageFailed) pins.push_back(std::to_string(42 + i));
    }
    const auto failures = Failures();
    ASSERT_EQ(failures.size(), pins.size()) << c.label;
    for (size_t i = 0; i < pins.size(); ++i) {
      EXPECT_EQ(failures[i].event_id, 3008) << c.label;
      EXPECT_EQ(failures[i].strings, Lines({pins[i], "127.0.0.1", std::to_string(server.port())})) << c.label;
    }
  }
}

TEST_F(SnppEngineTest, AProviderThatCannotBeReachedLeavesThePagesToTheFallback) {
  const auto& certs = GetTestCertificates();
  struct Case {
    const char* label;
    std::optional<ServerTls> tls;
    const char* greeting;  // nullptr: the server's own
    bool listening;
    uint16_t event;
    // A function rather than fixed strings, because the port is known only once the server of the
    // case is running.
    std::vector<std::string> (*strings)(const std::string& host, const std::string& port);
  };
  const Case cases[] = {
      {"nothing listens", std::nullopt, nullptr, false, 3002,
       [](const std::string& h, const std::string& p) { return Lines{h, p, "274d"}; }},
      {"greeting refused", std::nullopt, "421 Service Not Available", true, 3004,
       [](const std::string&, const std::string&) { return Lines{"Service Not Available"}; }},
      {"greeting dropped", std::nullopt, SnppTestServer::kDrop, true, 3004,
       [](const std::string&, const std::string&) { return Lines{"No Response was Received"}; }},
      {"expired certificate", Tls(certs.expired), nullptr, true, 3010,
       [](const std::string& h, const std::string& p) { return Lines{"", h, p}; }},
      {"certificate for another host", Tls(certs.wrong_host), nullptr, true, 3003,
       [](const std::string& h, const std::string& p) { return Lines{h, p, "800b010f"}; }},
      {"certificate of an unknown CA", Tls(certs.unknown_ca), nullptr, true, 3003,
       [](const std::string& h, const std::string& p) { return Lines{h, p, "800b010a"}; }},
  };
  for (const Case& c : cases) {
    events_.Clear();
    SnppTestServer server(c.tls);
    // The empty command word scripts the greeting, which the server sends before it has received
    // anything.
    if (c.greeting != nullptr) server.Script("", {c.greeting});
    std::string entry = Entry(server, c.tls.has_value());
    std::string port = std::to_string(server.port());
    if (!c.listening) {
      // The server still runs in this case, but the entry names a free port instead, so the
      // connect finds no listener.
      port = std::to_string(qvnx::testing::PickFreePort());
      entry = "SNPP:127.0.0.1:" + port + ":0:0";
    }
    const std::string host = c.tls ? "localhost" : "127.0.0.1";
    // With a fallback left the page stays pending for another provider to take; with none left it
    // becomes failed. SendAlpha returns 0 both times, since no usable connection was made.
    for (int fallbackLeft : {1, 0}) {
      TestPage page;
      CPageEngineSNPP engine(entry, 1, &log_);
      Queue(engine, page, 300, "42", "unreachable");
      EXPECT_EQ(engine.SendAlpha(fallbackLeft), 0) << c.label;
      EXPECT_EQ(page.status.load(), fallbackLeft ? kPagePending : kPageFailed) << c.label;
    }
    const auto failures = Failures();
    // Two events come from the two engines of the inner loop. The engines are allowed a further
    // attempt, yet the failed connect is reported once for each engine and not once for each
    // attempt.
    ASSERT_EQ(failures.size(), 2u) << c.label << ": one event per engine, without a PIN";
    EXPECT_EQ(failures[0].event_id, c.event) << c.label;
    EXPECT_EQ(failures[0].strings, c.strings(host, port)) << c.label;
    EXPECT_TRUE(server.Lines().empty()) << c.label;
    EXPECT_EQ(WorkFile(300), "") << c.label;
  }
}

TEST_F(SnppEngineTest, NoConnectIsMadeOnceTheServiceStops) {
  SnppTestServer server;
  server.Script("", {SnppTestServer::kSilent, "220 SNPP test server ready"});  // the first connection hears nothing
  CreateServiceEvents();
  TestPage page;
  // SendAlpha blocks while it waits for the greeting, so it runs on another thread and leaves this
  // one free to signal the stop. The lambda uses server and page by reference; sent.get() below
  // waits for it before either is looked at or goes away.
  auto sent = std::async(std::launch::async, [&] {
    CPageEngineSNPP engine(Entry(server, false), 5, &log_);
    Queue(engine, page, 500, "42", "stopping");
    return engine.SendAlpha(0);
  });
  // The engine waits for the greeting of its first connection when the service stops.
  EXPECT_TRUE(qvnx::testing::WaitUntil(30000, [&] { return server.Sessions().size() == 1; }));
  SignalServiceStop();
  EXPECT_EQ(sent.get(), 0);
  EXPECT_EQ(page.status.load(), kPageFailed);
  // Closed before the second engine is created, which has to run as in a service that is not
  // stopping.
  CloseServiceEvents();

  // The server serves connections in order: the next call's is the second it sees, so the stopped engine
  // made none of its five further attempts.
  TestPage next;
  CPageEngineSNPP engine(Entry(server, false), 5, &log_);
  Queue(engine, next, 501, "43", "after the stop");
  EXPECT_EQ(engine.SendAlpha(0), 1);
  EXPECT_EQ(next.status.load(), kPageSent);
  const auto sessions = server.Sessions();
  // Had the stopped engine connected again, that connection would have been the second session and
  // would have used up the working greeting. Two sessions, the first without a command and the
  // second starting with PAGE 43, rule this out.
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_TRUE(sessions[0].empty());
  EXPECT_EQ(sessions[1].front(), "PAGE 43");
}

// The text does not fit the limit of 16, so it goes out in three parts, each a transaction with a
// claim of its own. The limit includes the " ..." mark: "one two three ..." would be 17
// characters, so the first part stops after "two". The choices go only with the last part.
TEST_F(SnppEngineTest, TwoWayPagesEachLeaveTheirClaim) {
  SnppTestServer server;
  // The three SEND commands take these replies in turn. The claim id is the two fields after the
  // code, so the first part is later found under "1001 11".
  server.Script("SEND", {"960 1001 11 OK, Message Queued for Delivery", "960 1002 22 OK", "960 1003 33 OK"});
  const std::string entry = Entry(server, false);
  ClaimCheckList claims;
  ReplyChoiceList choices{"Yes", "No"};
  TestPage page;
  {
    CPageEngineSNPP engine(entry, 1, &log_);
    engine.SetClaimCheckList(&claims);
    Queue(engine, page, 400, "555-1234", "one two three four five six seven", &choices, 1, 16);
    EXPECT_EQ(engine.SendAlpha(0), 1);
  }
  ASSERT_TRUE(server.WaitForSessions(1));
  EXPECT_EQ(server.Lines(), Lines({"2WAY", "PAGE 5551234", "MESS one two ...", "SEND", "RESE",               //
                                   "2WAY", "PAGE 5551234", "MESS three four ...", "SEND", "RESE",            //
                                   "2WAY", "PAGE 5551234", "MESS five six seven", "MCRE Yes", "MCRE No", "SEND",
                                   "RESE", "QUIT"}));
  EXPECT_EQ(page.status.load(), kPageSent);
  // Only the last part carries the choices, so only its claim is flagged for a report. Flagging
  // the others as well would ask for several reports on one page.
  const std::pair<const char*, int32_t> want[] = {{"1001 11", 0}, {"1002 22", 0}, {"1003 33", 1}};
  for (const auto& [id, report] : want) {
    auto claim = claims.FindClaim(entry, id);
    ASSERT_NE(claim, nullptr) << id;
    EXPECT_EQ(claim->Pin, "5551234");
    EXPECT_EQ(claim->SenderAddress, kSender);
    EXPECT_EQ(claim->SentTo, "Bob");
    EXPECT_EQ(claim->DeviceAddress, kDevice);
    EXPECT_EQ(claim->ReportFlag.load(), report) << id;
  }
}

TEST_F(SnppEngineTest, ClaimQueriesReadTheLastStatusLine) {
  struct Case {
    const char* reply;
    int result, delivered, replied;
    const char* text;
    size_t sessions;
  };
  // 889 means delivered and answered, with the answer after the two id fields; 861 means delivered
  // only; 960 is a valid status with neither. In a reply of several lines the closing 259 is not a
  // status, so the line before it decides: 860, 889, 259 gives the answer "Yes". A 550 or 421
  // makes the query fail.
  const Case cases[] = {
      {"889 1001 11 On my way", 1, 1, 1, "On my way", 1},
      {"861 Delivered", 1, 1, 0, "", 1},
      {"960 1001 11 Still Queued", 1, 0, 0, "", 1},
      {"860 Delivered, Not Read\r\n889 1001 11 Yes\r\n259 End of Status", 1, 1, 1, "Yes", 1},
      {"861 Delivered\r\n259 End of Status", 1, 1, 0, "", 1},
      {"550 Unknown Message", 0, 0, 0, "", 1},
      {"421 Too Many Errors, Goodbye", 0, 0, 0, "", 2},
  };
  for (const Case& c : cases) {
    events_.Clear();
    SnppTestServer server;
    server.Script("MSTA", {c.reply});
    // The starting values are ones no query returns, so the checks below show that all three
    // outputs are overwritten, also when the query fails.
    int delivered = -1, replied = -1;
    std::string text = "stale";
    {
      CPageEngineSNPP engine(Entry(server, false), 1, &log_);
      ASSERT_EQ(engine.OpenConnection(), 1);
      EXPECT_EQ(engine.QueryClaim("1001 11", "42", delivered, replied, text), c.result) << c.reply;
      engine.CloseConnection();
    }
    EXPECT_EQ(delivered, c.delivered) << c.reply;
    EXPECT_EQ(replied, c.replied) << c.reply;
    EXPECT_EQ(text, c.text) << c.reply;
    ASSERT_TRUE(server.WaitForSessions(c.sessions));
    EXPECT_EQ(server.Sessions()[0][0], "MSTA 1001 11") << c.reply;
    EXPECT_EQ(server.Sessions().size(), c.sessions) << c.reply;
    EXPECT_TRUE(Failures().empty()) << c.reply << ": a status query writes no event";
  }

  // Without an open connection nothing is asked.
  SnppTestServer server;
  CPageEngineSNPP engine(Entry(server, false), 1, &log_);
  int delivered = -1, replied = -1;
  std::string text;
  // The call does not connect by itself: it returns 0 and the server sees no session.
  EXPECT_EQ(engine.GetMessageStatus("1001 11", delivered, replied, text), 0);
  EXPECT_EQ(delivered + replied, 0);
  EXPECT_TRUE(server.Sessions().empty());
}

TEST_F(SnppEngineTest, ControlBytesNeverReachTheWire) {
  SnppTestServer server;
  // Left in place, the line break would end the MCRE line early and make QUIT a command of its
  // own.
  ReplyChoiceList choices{"Yes\r\nQUIT", "N\to"};
  TestPage page;
  {
    CPageEngineSNPP engine(Entry(server, false, ":0:an\nn:p\r\nw"), 1, &log_);
    Queue(engine, page, 500, "1", "Line one\r\nLine\x01two", &choices);
    EXPECT_EQ(engine.SendAlpha(0), 1);
  }
  ASSERT_TRUE(server.WaitForSessions(1));
  // Login fields and choices lose their control bytes, so "an\nn" becomes "ann" and "N\to" becomes
  // "No". In the message each one becomes a space: CR and LF give the two spaces after "one", and
  // the 0x01 byte gives one, which keeps the words apart.
  EXPECT_EQ(server.Lines(), Lines({"LOGI ann pw", "PAGE 1", "MESS Line one  Line two", "MCRE YesQUIT", "MCRE No",
                                   "SEND", "RESE", "QUIT"}));
  EXPECT_EQ(page.status.load(), kPageSent);
}

TEST_F(SnppEngineTest, AReplyLineWithoutEndIsReadOnlyUpToItsCapAndFailsTheCall) {
  // The server sends 64 MB without a line end; its send buffer is kept small, so what it hands over is
  // close to what the engine read before it closed the connection.
  constexpr size_t kEndless = 64u << 20;
  for (bool tls : {false, true}) {
    events_.Clear();
    // Written by the server's handler thread and read here, hence atomic. It is declared outside
    // the inner scope because the handler uses it by reference until the server is destroyed.
    std::atomic<size_t> handedOver{0};
    TestPage page;
    {
      qvnx::testing::LoopbackServer server(
          [&handedOver](qvnx::testing::PeerConnection& peer) {
            peer.LimitSendBuffer(16 * 1024);
            const std::string chunk(16 * 1024, 'x');
            // A valid start of a greeting, so the engine has no reason to reject the line before
            // its end. The loop then stops when a write fails, which is how the handler notices
            // that the engine has closed the connection.
            if (!peer.Write("220 ")) return;
            while (handedOver.load() < kEndless && peer.Write(chunk)) handedOver += chunk.size();
          },
          tls ? Tls(GetTestCertificates().server) : std::nullopt);
      const std::string entry = std::string("SNPP:") + (tls ? "localhost:" : "127.0.0.1:") +
                                std::to_string(server.port()) + (tls ? ":1" : ":0");
      // Declared after the server and so destroyed before it. With no further attempts allowed
      // there is a single connection, and handedOver measures just that one.
      CPageEngineSNPP engine(entry, 0, &log_);
      Queue(engine, page, tls ? 601 : 600, "42", "endless");
      EXPECT_EQ(engine.SendAlpha(0), 0) << tls;
    }  // the server's handler has ended
    // 512 KiB is 32 chunks, out of the 4096 that make up 64 MB. The bound leaves room for data
    // that was sent but still sat in socket buffers when the engine closed.
    EXPECT_LT(handedOver.load(), 512u * 1024) << "the engine read on past the line cap; TLS " << tls;
    EXPECT_EQ(page.status.load(), kPageFailed) << tls;
    const auto failures = Failures();
    ASSERT_EQ(failures.size(), 1u) << tls;
    EXPECT_EQ(failures[0].event_id, 3004) << tls;
    EXPECT_EQ(failures[0].strings, Lines({"No Response was Received"})) << tls;
  }
}

TEST_F(SnppEngineTest, ReplyTextsInEventsAndTracesAreShownEscapedAndCut) {
  using namespace std::string_literals;
  SetDebugMask(kTraceSnpp);
  struct Case {
    // A std::string with the s suffix, since the first reply holds a NUL byte at which a plain C
    // string would end.
    std::string reply;
    // Control bytes appear as visible escapes: the tab as \t, the others as \x1B and \x00. A long
    // text keeps its first 1024 bytes and states its full length, 4000, which does not count the
    // "554 " in front.
    std::string shown;
  } const cases[] = {
      {"554 Bad\tPIN \x1b[31mred\0!"s, "Bad\\tPIN \\x1B[31mred\\x00!"},
      {"554 " + std::string(4000, 'z'), std::string(1024, 'z') + " ...[cut, 4000 bytes in all]"},
  };
  int32_t id = 700;
  for (const Case& c : cases) {
    events_.Clear();
    SnppTestServer server;
    server.Script("PAGE", {c.reply});
    TestPage page;
    {
      CPageEngineSNPP engine(Entry(server, false), 0, &log_);
      Queue(engine, page, ++id, "42", "hello");
      EXPECT_EQ(engine.SendAlpha(0), 1);
    }
    EXPECT_EQ(page.status.load(), kPageFailed);
    const auto failures = Failures();
    ASSERT_EQ(failures.size(), 1u) << c.shown;
    EXPECT_EQ(failures[0].event_id, 3005);
    EXPECT_EQ(failures[0].strings, Lines({"42", "127.0.0.1", std::to_string(server.port()), c.shown}));
    for (const auto& r : events_.Records()) {
      EXPECT_LT(r.text.size(), 2048u) << r.event_id;
      // The s suffix keeps the NUL in the set of characters searched for; as a C string the set
      // would end before it. Running over all records extends the check to the traces turned on
      // above.
      EXPECT_EQ(r.text.find_first_of("\t\x1b\0"s), std::string::npos) << r.text;
    }
  }
}

}  // namespace
