/*
 * Runs the WCTP page engine against a local HTTP test server and checks both ends of the exchange.
 * A test queues the server's answers first, sends pages through a new engine, then reads the
 * requests the server saw, the page's status, the events, the work file and the claim list.
 * Answers are used up in the order queued, one per request, so their number must match the
 * attempts a test allows (retries + 1); a request with nothing queued gets 404. The fixture's log,
 * events and claims last for a whole test, so loops that count events clear them for each case.
 */
#include "QVNXGateway/wctp/page_engine_wctp.h"

#include <gtest/gtest.h>

#include <algorithm>


#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/wctp/tests/wctp_fixture.h"
#include "platform/base/files.h"
#include "platform/base/root.h"
#include "tests/support/test_certificates.h"

namespace {

using qvnx::testing::HttpReply;
using qvnx::testing::HttpTestServer;

// One page of a call as the call worker hands it over, with the record fields it points into.
struct Page {
  // The engine reports its result by writing through args.Status. Starting at pending lets a test
  // tell a page that was left alone from one that was sent or failed.
  PageStatusCell status{kPagePending};
  int32_t counter = 1;
  int32_t pageNumber = -1;
  ReplyChoiceList choices;
  // Holds plain pointers to the status, counter, pageNumber and choices members of this same
  // object. A Page must therefore stay where it was built, and must live as long as an engine may
  // still use the queued page.
  QueuedPage args;
  // The short texts of these tests stay one page under these limits. The split test lowers
  // MaxPageLength to 20 to force several.
  PageLimits limits{160, 9};

  // The PIN is given with a hyphen on purpose: requests, events and claims are all expected to
  // show "5551234", so the tests also cover its removal on the way through the queue.
  Page(int32_t messageId, std::string text, int32_t twoWay = 0, ReplyChoiceList replies = {}) : choices(std::move(replies)) {
    args.MessageId = messageId;
    args.Pin = "555-1234";
    args.Text = std::move(text);
    args.Status = &status;
    args.Counter = &counter;
    args.PageCount = &pageNumber;
    args.TwoWay = twoWay;
    args.SenderAddress = "ann@example.com";
    args.SentTo = "Bob";
    args.Address = "T/WCTP:127.0.0.1/5551234";
    args.ReplyChoices = &choices;
    // The claims test overrides this with its two-way flag and finds the value again in the
    // claim's ReportFlag.
    args.ReportRequested = 1;
  }
};

// Adds a one-page send to the WCTP fixture. SendAlpha's result, which SendOne passes on, says
// whether the server could be named and not whether the page was accepted: a refused page still
// gives 1, so tests must check the page's status as well.
class WctpEngine : public WctpTest {
 protected:
  // Sends one page through a new engine on `entry` with `retries`, handed the fixture's claim-check list
  // as the call thread does; returns SendAlpha's result.
  int SendOne(const std::string& entry, Page& page, int32_t retries = 0, int fallbackLeft = 0,
              bool withClaimList = true) {
    // The engine lives only for this call, so its destructor has run before the caller checks
    // anything, while the page, the log and the claim list outlive it.
    CPageEngineWCTP engine(entry, retries, &log_);
    // Has to come before SendAlpha, because claims are made while the answers are read. Without a
    // list the page is still sent and its tracking number makes no claim.
    if (withClaimList) engine.SetClaimCheckList(&claims_);
    engine.QueueAlphaWithBreaks(page.args, page.limits);
    return engine.SendAlpha(fallbackLeft);
  }
};

TEST_F(WctpEngine, EntryFieldsAndTheirDefaults) {
  // Each row shows one rule of the entry. The protocol name matches in either case, and "(47)" in
  // the path comes back as "/". An empty port gives 80, but port 0 with TLS on gives 443. TLS is
  // on for "1" and stays off for "true". An empty sender id takes the default, a maximum length of
  // 0 reads as -1 (no limit of its own), and an SNPP entry leaves every field at its default.
  struct Case {
    std::string entry;
    std::string host;
    uint16_t port;
    std::string requestPath;
    bool tls;
    std::string sender;
    int32_t maxCharacters;
  } const cases[] = {
      {"WCTP:gw.example.com", "gw.example.com", 80, "/", false, "3152601", -1},
      {"wctp:h:8080:wctp(47)in:1:me:code:120", "h", 8080, "/wctp/in", true, "me", 120},
      {"WCTP:h::p:true::code:0", "h", 80, "/p", false, "3152601", -1},
      {"WCTP:h:0:p:1", "h", 443, "/p", true, "3152601", -1},
      {"WCTP:h:65616", "h", 80, "/", false, "3152601", -1},  // 16 bits: 65616 wraps to 80
      {"SNPP:h:444:x:1:me", "", 80, "/", false, "3152601", -1},
  };
  for (const Case& c : cases) {
    CPageEngineWCTP engine(c.entry, 5, &log_);
    EXPECT_EQ(engine.Host(), c.host) << c.entry;
    EXPECT_EQ(engine.Port(), c.port) << c.entry;
    EXPECT_EQ(engine.RequestPath(), c.requestPath) << c.entry;
    EXPECT_EQ(engine.Tls(), c.tls) << c.entry;
    EXPECT_EQ(engine.SenderId(), c.sender) << c.entry;
    EXPECT_EQ(engine.MaxCharacters(), c.maxCharacters) << c.entry;
    EXPECT_EQ(engine.TemplateDirectory(), ProgramDir()) << c.entry;
    EXPECT_FALSE(engine.IsConnected()) << c.entry;
  }
}

TEST_F(WctpEngine, PageGoesOutAsWellFormedRequestWithSenderPinAndEscapedText) {
  // Must be set before the send: the response file and the traces checked at the end of this test
  // are written only while this debug bit is on.
  SetDebugMask(kTraceWctp);
  HttpTestServer server;
  const std::string response = SuccessBody(200);
  server.Queue(Reply(response));
  const std::string text = "Tom & Jerry <3 > \"quotes\" 'x'";
  // Being two-way with reply choices makes the text travel in wctp-MCR, which is why the paths
  // below look there and not in wctp-Alphanumeric.
  Page page(41, text, 1, {"Yes", "No & <never>"});
  ASSERT_EQ(SendOne(Entry(server.port()), page), 1);
  EXPECT_EQ(page.status.load(), kPageSent);

  ASSERT_EQ(server.Requests().size(), 1u);
  const auto request = server.Requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/wctp/submit");
  EXPECT_EQ(request.Header("Content-Type"), "text/xml");
  // Looks at the raw bytes, since the parser used below resolves the references and could not show
  // that the text was escaped.
  EXPECT_NE(request.body.find("Tom &#x26; Jerry &#x3c;3 &#x3e;"), std::string::npos) << request.body;
  XmlDocument doc(request.body);
  ASSERT_TRUE(doc.ok()) << request.body;
  EXPECT_EQ(doc.Eval("string(//wctp-Originator/@senderID)"), "sender1");
  EXPECT_EQ(doc.Eval("string(//wctp-Originator/@securityCode)"), "s3cret");
  EXPECT_EQ(doc.Eval("string(//wctp-Recipient/@recipientID)"), "5551234");
  EXPECT_EQ(doc.Eval("string(//wctp-MessageControl/@allowResponse)"), "true");
  // The parsed value equals the original text, so escaping and the conversion of the document lose
  // nothing.
  EXPECT_EQ(doc.Eval("string(//wctp-MCR/wctp-MessageText)"), text);
  EXPECT_EQ(doc.Eval("count(//wctp-MCR/wctp-Choice)"), "2");
  EXPECT_EQ(doc.Eval("string(//wctp-MCR/wctp-Choice[2])"), "No & <never>");
  const std::string stamp = doc.Eval("string(//wctp-SubmitHeader/@submitTimestamp)");
  // The time is that of the send, so only its shape is checked. In "2024-01-02T03:04:05", 19
  // characters long, position 4 is "-", position 10 is "T" and position 16 is the second ":".
  EXPECT_TRUE(stamp.size() == 19 && stamp[4] == '-' && stamp[10] == 'T' && stamp[16] == ':') << stamp;

  const std::string work = WorkFile(41);
  // The entry is logged up to the colon after the sender id, and the security code that followed
  // it is left out.
  EXPECT_NE(work.find("submit_path = WCTP WCTP:127.0.0.1:" + std::to_string(server.port()) +
                      ":wctp(47)submit:0:sender1:\r\n"),
            std::string::npos)
      << work;
  EXPECT_NE(work.find("return_code = SENT\r\n"), std::string::npos) << work;
  EXPECT_NE(work.find("sent_ts = "), std::string::npos) << work;  // the page carried the reply choices
  EXPECT_TRUE(ErrorEvents().empty());

  // Tracing keeps the response and never shows the security code.
  std::string kept;
  ASSERT_TRUE(qvnx::base::ReadWholeFile(ProgramDir() + "WCTPResponse.xml", kept));
  EXPECT_EQ(kept, response);
  // Guards the loop below against passing for nothing: the absence of the code in the traces
  // proves something only if the request document, which carries the code, was traced at all.
  bool tracedDocument = false;
  for (const std::string& line : Traces()) {
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    tracedDocument = tracedDocument || line.find("<wctp-SubmitRequest>") != std::string::npos;
  }
  EXPECT_TRUE(tracedDocument);
}

// Runs one failing attempt per kind of error and checks the four places where it shows: the page's
// status, the single event, the event's strings and the work file. SendOne returns 1 in every
// case, because the server could be named even where nothing listens.
TEST_F(WctpEngine, EachErrorClassGivesItsEventAndFailsThePage) {
  uint16_t closedPort;
  {
    // Borrows a free port and gives it up again at the end of the block, so that a connection to
    // it is refused.
    HttpTestServer gone;
    closedPort = gone.port();
  }
  HttpReply dropped;
  dropped.no_reply = true;
  HttpReply notFound{404, "Not Found", {}, "<html>no such path</html>"};
  // Three groups of failure share this table. A WCTP refusal maps its code to an event and shows
  // the server's text, or "None" without one. An answer that is not WCTP gives 2021 with the HTTP
  // status, even when that status is 200. An exchange without a usable answer gives 2024 with the
  // error number in hexadecimal, for example 2f78 for 12152.
  struct Case {
    const char* label;
    HttpReply reply;
    bool listening;
    uint32_t event;
    std::string lastText;  // the fourth insertion string; "-" when the event takes three
  } const cases[] = {
      {"sender id refused, no text", Reply(FailureBody(401)), true, 2002, "None"},
      {"barred with a text", Reply(FailureBody(403, "Barred &amp; gone")), true, 2000, "Barred & gone"},
      {"security code", Reply(FailureBody(402, "bad code")), true, 2001, "bad code"},
      {"not well formed", Reply(FailureBody(302, "garbled")), true, 2013, "garbled"},
      {"domain alias", Reply(FailureBody(409)), true, 2009, "None"},
      {"barred for polling", Reply(FailureBody(503)), true, 2019, "None"},
      {"unknown code", Reply(FailureBody(777, "odd")), true, 2021, "odd"},
      {"not a WCTP response: the HTTP status", notFound, true, 2021, "HTTP status 404"},
      {"server busy", HttpReply{503, "Service Unavailable", {}, "<html><body>busy</body></html>"}, true, 2021,
       "HTTP status 503"},
      {"XML of another kind", Reply("<result successCode=\"200\"/>"), true, 2021, "HTTP status 200"},
      {"declarations of its own are not read",
       Reply("<!DOCTYPE wctp-Operation [<!ENTITY ok \"200\">]><wctp-Operation><wctp-Success successCode=\"&ok;\"/>"
             "</wctp-Operation>"),
       true, 2021, "HTTP status 200"},
      {"WCTP response without a result code", Reply("<wctp-Operation><wctp-SubmitRequestResponse/></wctp-Operation>"),
       true, 2022, "-"},
      {"success code that reads as 0", Reply(SuccessBody(0)), true, 2022, "-"},
      {"connection dropped without an answer", dropped, true, 2024, "2f78"},
      {"nothing listens", HttpReply{}, false, 2024, "2efd"},
  };
  // Every case gets its own message id, since the work file is found by that id and an earlier
  // case's return code would otherwise be read again.
  int32_t id = 100;
  for (const Case& c : cases) {
    events_.Clear();
    // Also built for the case where nothing listens, but there the entry names closedPort and the
    // queued reply is never fetched.
    HttpTestServer server;
    server.Queue(c.reply);
    Page page(++id, "hello");
    EXPECT_EQ(SendOne(Entry(c.listening ? server.port() : closedPort), page), 1) << c.label;
    EXPECT_EQ(page.status.load(), kPageFailed) << c.label;
    const auto errors = ErrorEvents();
    ASSERT_EQ(errors.size(), 1u) << c.label;
    // The full message id carries the error severity in its top two bits above the event number:
    // 2002, which is 0x7D2, becomes 0xC00007D2.
    EXPECT_EQ(errors[0].message_id, 0xC0000000u | c.event) << c.label;
    // PIN, host and port come first in every event. The last text follows except for 2022, which
    // takes three strings, so a stray fourth one would fail the comparison.
    std::vector<std::string> want = {"5551234", "127.0.0.1", std::to_string(c.listening ? server.port() : closedPort)};
    if (c.lastText != "-") want.push_back(c.lastText);
    EXPECT_EQ(errors[0].strings, want) << c.label;
    // The work file holds the plain event number without the severity bits.
    EXPECT_NE(WorkFile(id).find("return_code = " + std::to_string(c.event) + "\r\n"), std::string::npos) << c.label;
  }
}

// Sends the same kinds of answer in spellings that are legal XML but would mislead a plain text
// search. Each case is checked by its effect: the claim made from the tracking number, or the
// event made from the refusal.
TEST_F(WctpEngine, ResponsesAreReadAsXmlWhateverTheirQuotesBlanksCommentsOrCdata) {
  // The head and tail put every case inside a complete operation with a declaration in single
  // quotes and an external DOCTYPE, so both are shown to be accepted along with the case's own
  // body.
  const std::string head =
      "<?xml version='1.0'?>\r\n<!DOCTYPE wctp-Operation SYSTEM \"http://dtd.wctp.org/wctp-dtd-v1r3.dtd\">\r\n"
      "<wctp-Operation wctpVersion='wctp-dtd-v1r3'><wctp-SubmitRequestResponse>";
  const std::string tail = "</wctp-SubmitRequestResponse></wctp-Operation>";
  struct Case {
    const char* label;
    std::string body;
    int32_t status;
    std::string claim;     // the tracking number that becomes a claim
    uint32_t event;        // 0: none
    std::string lastText;  // its fourth insertion string
  } const cases[] = {
      {"single quotes",
       "<wctp-SubmitClientResponse trackingNumber='Q-1'><wctp-Success successCode='200' successText='OK'/>"
       "</wctp-SubmitClientResponse>",
       kPageSent, "Q-1", 0, ""},
      {"blanks around the equals sign",
       "<wctp-SubmitClientResponse trackingNumber =\t\"Q-2\"><wctp-Success successCode = \"219\"/>"
       "</wctp-SubmitClientResponse>",
       kPageSent, "Q-2", 0, ""},
      {"look-alike text in a comment and in CDATA",
       "<!-- errorCode=\"500\" --><wctp-SubmitClientResponse trackingNumber=\"Q-3\">"
       "<wctp-Success successCode=\"200\"><![CDATA[errorCode=\"403\" trackingNumber=\"X\"]]></wctp-Success>"
       "</wctp-SubmitClientResponse>",
       kPageSent, "Q-3", 0, ""},
      {"refusal in single quotes with references",
       "<wctp-Failure errorCode='402' errorText='bad &amp; &#x22;old&#x22; code'/>", kPageFailed, "", 2001,
       "bad & \"old\" code"},
  };
  int32_t id = 140;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    events_.Clear();
    HttpTestServer server;  // a refusal is answered twice; a page taken once only (a second request gets 404)
    for (int i = c.status == kPageSent ? 1 : 2; i > 0; --i) server.Queue(Reply(head + c.body + tail));
    // Two-way, because a one-way page makes no claim from its tracking number.
    Page page(++id, "hello", 1);
    EXPECT_EQ(SendOne(Entry(server.port()), page, 1), 1);
    EXPECT_EQ(page.status.load(), c.status);
    EXPECT_EQ(server.Requests().size(), c.status == kPageSent ? 1u : 2u) << "a page the server took is not sent again";
    if (!c.claim.empty()) {
      EXPECT_NE(claims_.FindClaim(Entry(server.port()), c.claim), nullptr);
    }
    const auto errors = ErrorEvents();
    // The refused case is tried twice but must leave one event, as the failure is reported after
    // the last attempt.
    ASSERT_EQ(errors.size(), c.event == 0 ? 0u : 1u);
    if (c.event != 0) {
      EXPECT_EQ(errors[0].event_id, c.event);
      EXPECT_EQ(errors[0].strings.back(), c.lastText);
    }
  }
}

// Sends one page with choices and one without, each through its own engine, and compares the
// structure of the two requests. The first must use wctp-MCR alone, the second wctp-Alphanumeric
// alone.
TEST_F(WctpEngine, ReplyChoicesGoInsideTheMultipleChoiceElement) {
  HttpTestServer server;
  server.Queue(Reply(SuccessBody(200)));
  server.Queue(Reply(SuccessBody(200)));
  Page question(45, "Lunch & more?", 1, {"Yes", "No & <never>"});
  Page plain(46, "No question", 1, {});
  ASSERT_EQ(SendOne(Entry(server.port()), question), 1);
  ASSERT_EQ(SendOne(Entry(server.port()), plain), 1);
  EXPECT_EQ(question.status.load(), kPageSent);
  EXPECT_EQ(plain.status.load(), kPageSent);
  ASSERT_EQ(server.Requests().size(), 2u);

  XmlDocument asked(server.Requests()[0].body);
  ASSERT_TRUE(asked.ok()) << server.Requests()[0].body;
  const std::string mcr = "/wctp-Operation/wctp-SubmitRequest/wctp-Payload/wctp-MCR";
  EXPECT_EQ(asked.Eval("count(" + mcr + ")"), "1");
  // Takes the first child and then asks whether it is wctp-MessageText. If a choice came first the
  // result would be an empty string, so this checks the order and not just the presence.
  EXPECT_EQ(asked.Eval("string(" + mcr + "/*[1]/self::wctp-MessageText)"), "Lunch & more?");
  EXPECT_EQ(asked.Eval("count(" + mcr + "/wctp-Choice)"), "2");
  EXPECT_EQ(asked.Eval("string(" + mcr + "/wctp-Choice[1])"), "Yes");
  EXPECT_EQ(asked.Eval("string(" + mcr + "/wctp-Choice[2])"), "No & <never>");
  // Counts what must not be left over: the plain text element, and any choice standing outside
  // wctp-MCR.
  EXPECT_EQ(asked.Eval("count(//wctp-Alphanumeric | //wctp-Choice[not(parent::wctp-MCR)])"), "0");

  XmlDocument told(server.Requests()[1].body);
  ASSERT_TRUE(told.ok()) << server.Requests()[1].body;
  EXPECT_EQ(told.Eval("string(/wctp-Operation/wctp-SubmitRequest/wctp-Payload/wctp-Alphanumeric)"), "No question");
  EXPECT_EQ(told.Eval("count(//wctp-MCR | //wctp-Choice)"), "0");
}

TEST_F(WctpEngine, RetriesUntilAcceptedOrReportsTheLastFailureOnce) {
  HttpTestServer server;
  server.Queue(Reply(FailureBody(500)));
  server.Queue(HttpReply{404, "Not Found", {}, ""});
  server.Queue(Reply(SuccessBody(219)));
  // Two retries allow three attempts, exactly the three answers queued: a WCTP refusal, an HTTP
  // error without a body, and an acceptance.
  Page accepted(7, "third time lucky");
  EXPECT_EQ(SendOne(Entry(server.port()), accepted, 2), 1);
  EXPECT_EQ(accepted.status.load(), kPageSent);
  EXPECT_EQ(server.Requests().size(), 3u);
  // Failed attempts that are followed by a success leave no event.
  EXPECT_TRUE(ErrorEvents().empty());
  const std::string work = WorkFile(7);
  // The first and the last match are at the same place only when the text occurs once, so a block
  // written per attempt would fail here.
  EXPECT_EQ(work.find("return_code = "), work.rfind("return_code = ")) << "one block per page: " << work;
  EXPECT_NE(work.find("return_code = SENT"), std::string::npos);

  server.Queue(Reply(FailureBody(404)));
  server.Queue(Reply(FailureBody(501)));
  Page refused(8, "never");
  // One retry allows two attempts, which brings the server's total from 3 requests to 5.
  EXPECT_EQ(SendOne(Entry(server.port()), refused, 1), 1);
  EXPECT_EQ(refused.status.load(), kPageFailed);
  EXPECT_EQ(server.Requests().size(), 5u);
  ASSERT_EQ(ErrorEvents().size(), 1u);
  // Code 501 gives 2016 + (501 - 500) = 2017. Had the first answer, 404, been reported, this would
  // be 2004.
  EXPECT_EQ(ErrorEvents()[0].event_id, 2017);  // the last answer's
  EXPECT_NE(WorkFile(8).find("return_code = 2017"), std::string::npos);
}

TEST_F(WctpEngine, ResponseSplitOverManyWritesIsReadWhole) {
  // The values the engine needs come at the very end of a long body (after the XML declaration, where
  // a comment may stand).
  const std::string padding = "<!-- " + std::string(40000, 'p') + " -->\r\n";
  // Runs the same slow body in both transfer forms, as the end of the body is recognised
  // differently in chunked encoding.
  for (bool chunked : {false, true}) {
    HttpTestServer server;
    std::string body = SuccessBody(200, chunked ? "T-chunked" : "T-pieces");
    // Moves past the two characters of "?>" and the two that follow it. The declaration must stay
    // at the very start of the document, so the padding cannot go in front of it.
    body.insert(body.find("?>") + 4, padding);
    HttpReply reply = Reply(body);
    // More than 40000 bytes arrive in eight pieces with pauses of 20 ms. A reader that took the
    // first piece for the whole body would find XML that is not closed and fail the page.
    reply.pieces = 8;
    reply.piece_delay_ms = 20;
    reply.chunked = chunked;
    server.Queue(reply);
    Page page(chunked ? 21 : 20, "long answer", 1);
    EXPECT_EQ(SendOne(Entry(server.port()), page), 1);
    EXPECT_EQ(page.status.load(), kPageSent) << "chunked " << chunked;
    std::string entry = Entry(server.port());
    // The claim proves that the end of the body was read, since the tracking number stands after
    // the padding.
    EXPECT_NE(claims_.FindClaim(entry, chunked ? "T-chunked" : "T-pieces"), nullptr) << "chunked " << chunked;
  }
  EXPECT_TRUE(ErrorEvents().empty());
}

// Sends two pages through one engine, where the first answer comes too late. The second page must
// get an answer of its own and not be spoiled by the request that was given up.
TEST_F(WctpEngine, SlowServerTimesOutAndTheConnectionStaysUsable) {
  HttpTestServer server;
  HttpReply late = Reply(SuccessBody(200));
  // Far beyond the 300 ms limit set below, so the time-out does not depend on how fast the machine
  // is.
  late.delay_ms = 5000;
  server.Queue(late);
  server.Queue(Reply(SuccessBody(200)));
  CPageEngineWCTP engine(Entry(server.port()), 0, &log_);
  qvnx::http::ConnectionOptions quick;
  quick.request_timeout_ms = 300;
  // Needed before SendAlpha: under the default limit of 120 s the late answer would arrive in time
  // and the first page would be accepted.
  engine.SetHttpOptions(quick);
  Page slow(30, "slow");
  Page next(31, "next");
  engine.QueueAlphaWithBreaks(slow.args, slow.limits);
  engine.QueueAlphaWithBreaks(next.args, next.limits);
  // With no retries each page has one attempt, so the failure of the first cannot use up the
  // answer meant for the second.
  EXPECT_EQ(engine.SendAlpha(0), 1);
  EXPECT_EQ(slow.status.load(), kPageFailed);
  EXPECT_EQ(next.status.load(), kPageSent);
  ASSERT_EQ(ErrorEvents().size(), 1u);
  EXPECT_EQ(ErrorEvents()[0].event_id, 2024);
  EXPECT_EQ(ErrorEvents()[0].strings.back(), "2ee2");  // 12002, the time-out
}

TEST_F(WctpEngine, ServerThatCannotBeNamedLeavesPagesToTheFallbackOrFailsThem) {
  // Tells SendAlpha whether another access entry is left to try. With one left the page stays
  // pending for it; with none the page must be settled here as failed.
  for (int fallbackLeft : {1, 0}) {
    events_.Clear();
    Page page(50 + fallbackLeft, "unreachable");
    // The blanks make the host name impossible to resolve. Two retries mean three tries at naming
    // it, all covered by the single event expected below.
    EXPECT_EQ(SendOne("WCTP:no such host:80", page, 2, fallbackLeft), 0);
    EXPECT_EQ(page.status.load(), fallbackLeft ? kPagePending : kPageFailed);
    const auto errors = ErrorEvents();
    ASSERT_EQ(errors.size(), 1u) << "one event after all retries";
    EXPECT_EQ(errors[0].event_id, 2026);
    // The PIN is empty because the failure belongs to the connection and comes before any page is
    // sent.
    EXPECT_EQ(errors[0].strings, (std::vector<std::string>{"", "no such host", "80", "2ee5"}));
    // Nothing was submitted, so there is no result block, not even for the page that was marked
    // failed.
    EXPECT_EQ(WorkFile(50 + fallbackLeft), "");
  }
}

// A claim depends on the page being two-way and on the answer carrying a tracking number, not on
// acceptance: the refused page claims too, while the accepted one-way page does not.
TEST_F(WctpEngine, TrackingNumbersOfTwoWayPagesBecomeClaims) {
  struct Case {
    const char* label;
    std::string body;
    int32_t twoWay;
    bool claim;
    int32_t status;
  } const cases[] = {
      {"accepted two-way", SuccessBody(200, "TRK-1"), 1, true, kPageSent},
      {"accepted one-way", SuccessBody(200, "TRK-2"), 0, false, kPageSent},
      {"refused two-way still claims", FailureBody(403, "barred", "TRK-3"), 1, true, kPageFailed},
  };
  HttpTestServer server;
  // One server and one entry serve all cases, because claims are looked up by entry and tracking
  // number together.
  const std::string entry = Entry(server.port());
  int32_t id = 60;
  for (const Case& c : cases) {
    server.Queue(Reply(c.body));
    Page page(++id, "question", c.twoWay, {"Yes", "No"});
    // Ties the report flag to the two-way flag, so the claim checked below should carry 1.
    page.args.ReportRequested = c.twoWay;
    EXPECT_EQ(SendOne(entry, page), 1) << c.label;
    EXPECT_EQ(page.status.load(), c.status) << c.label;
    XmlDocument doc(server.Requests().back().body);
    EXPECT_EQ(doc.Eval("string(//wctp-MessageControl/@allowResponse)"), c.twoWay ? "true" : "false") << c.label;
  }
  // The claim must hold everything needed to report a later reply without the page, which is gone
  // by now: PIN, sender, recipient's name and device address.
  auto first = claims_.FindClaim(entry, "TRK-1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Pin, "5551234");
  EXPECT_EQ(first->SenderAddress, "ann@example.com");
  EXPECT_EQ(first->SentTo, "Bob");
  EXPECT_EQ(first->DeviceAddress, "T/WCTP:127.0.0.1/5551234");
  EXPECT_EQ(first->ReportFlag.load(), 1);
  EXPECT_EQ(claims_.FindClaim(entry, "TRK-2"), nullptr);
  EXPECT_NE(claims_.FindClaim(entry, "TRK-3"), nullptr);
  // Events are not cleared in this loop, so the one event found belongs to the refused page and
  // the two accepted ones added none.
  ASSERT_EQ(ErrorEvents().size(), 1u);
  EXPECT_EQ(ErrorEvents()[0].event_id, 2000);

  // An engine that was given no list still sends; the tracking number is only traced.
  server.Queue(Reply(SuccessBody(200, "TRK-4")));
  Page unlisted(++id, "question", 1, {"Yes"});
  EXPECT_EQ(SendOne(entry, unlisted, 0, 0, false), 1);
  EXPECT_EQ(unlisted.status.load(), kPageSent);
  EXPECT_EQ(claims_.FindClaim(entry, "TRK-4"), nullptr);
}

TEST_F(WctpEngine, SplitTwoWayTextClaimsEveryPageAndListsChoicesOnTheLastOnly) {
  HttpTestServer server;
  // The server numbers its answers in the order of the requests, so request i must lead to claim
  // P(i+1), from P1 to P3.
  for (const char* t : {"P1", "P2", "P3"}) server.Queue(Reply(SuccessBody(200, t)));
  Page page(70, "one two three four five six seven eight nine ten", 1, {"Yes", "No"});
  // The text has 48 characters, so pages of at most 20 need at least three. The same limit also
  // stands in the entry.
  page.limits.MaxPageLength = 20;
  // The short entry tail reads as path "p", TLS off, empty sender id, empty security code and a
  // maximum of 20; the empty sender id is why the default is expected below.
  EXPECT_EQ(SendOne(Entry(server.port(), "p:0:::20"), page), 1);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (size_t i = 0; i < requests.size(); ++i) {
    XmlDocument doc(requests[i].body);
    ASSERT_TRUE(doc.ok()) << i;
    EXPECT_EQ(doc.Eval("string(//wctp-MessageControl/@allowResponse)"), "true") << i;
    // Every page allows a response, but only the last one lists the choices, so the recipient sees
    // them once, after the whole text.
    EXPECT_EQ(doc.Eval("count(//wctp-Choice)"), i + 1 == requests.size() ? "2" : "0") << i;
    EXPECT_EQ(doc.Eval("string(//wctp-Originator/@senderID)"), "3152601") << i;
    EXPECT_NE(claims_.FindClaim(Entry(server.port(), "p:0:::20"), "P" + std::to_string(i + 1)), nullptr) << i;
  }
}

// Asks about one claim over and over on a single open connection, with a different answer each
// time. The result says only that some response came: an HTTP 500 without a body still gives 1,
// with nothing delivered and nothing replied.
TEST_F(WctpEngine, StatusQueryReadsDeliveryAndReply) {
  HttpTestServer server;
  struct Case {
    const char* label;
    HttpReply reply;
    int result, delivered, replied;
    std::string text;
  } const cases[] = {
      {"queued", Reply(StatusBody(false)), 1, 0, 0, ""},
      {"delivered", Reply(StatusBody(true)), 1, 1, 0, ""},
      {"replied", Reply(StatusBody(true, "On my way &amp; fast")), 1, 1, 1, "On my way & fast"},
      {"replied in CDATA", Reply(StatusBody(true, "<![CDATA[Yes & <maybe>]]>")), 1, 1, 1, "Yes & <maybe>"},
      {"delivered in single quotes",
       Reply("<wctp-Operation><wctp-ClientQueryResponse><wctp-Notification type = 'DELIVERED'/>"
             "</wctp-ClientQueryResponse></wctp-Operation>"),
       1, 1, 0, ""},
      {"no WCTP answer", HttpReply{500, "Server Error", {}, ""}, 1, 0, 0, ""},
  };
  CPageEngineWCTP engine(Entry(server.port(), "q:0:me"), 0, &log_);
  ASSERT_EQ(engine.OpenConnection(), 1);
  for (const Case& c : cases) {
    server.Queue(c.reply);
    // Values no answer can produce, like the "stale" text below, show that the call sets all its
    // outputs even when there is nothing to report.
    int delivered = -1, replied = -1;
    std::string text = "stale";
    // The tracking number holds markup characters, so reading "T<1>" back from the parsed request
    // also checks that attributes are escaped.
    EXPECT_EQ(engine.QueryClaim("T<1>", "5551234", delivered, replied, text), c.result) << c.label;
    EXPECT_EQ(delivered, c.delivered) << c.label;
    EXPECT_EQ(replied, c.replied) << c.label;
    EXPECT_EQ(text, c.text) << c.label;
    XmlDocument doc(server.Requests().back().body);
    ASSERT_TRUE(doc.ok()) << c.label;
    EXPECT_EQ(doc.Eval("string(//wctp-ClientQuery/@senderID)"), "me");
    EXPECT_EQ(doc.Eval("string(//wctp-ClientQuery/@recipientID)"), "5551234");
    EXPECT_EQ(doc.Eval("string(//wctp-ClientQuery/@trackingNumber)"), "T<1>");
  }
  engine.CloseConnection();

  // A server that cannot be reached: no answer, no event, the claim stays for the next visit.
  CPageEngineWCTP unreachable("WCTP:bad host", 1, &log_);
  int delivered = -1, replied = -1;
  std::string text;
  // OpenConnection was not called, so the query tries to connect by itself, twice with one retry.
  // On failure it still sets both flags to 0.
  EXPECT_EQ(unreachable.QueryClaim("T1", "1", delivered, replied, text), 0);
  EXPECT_EQ(delivered, 0);
  EXPECT_EQ(replied, 0);
  EXPECT_TRUE(ErrorEvents().empty());
}

TEST_F(WctpEngine, ServerTextsInEventsAndTracesAreShownEscapedAndCut) {
  SetDebugMask(kTraceWctp);
  // Every event and trace stays short and holds no control byte of the server's.
  auto checkRecords = [this](const std::string& label) {
    for (const auto& r : events_.Records()) {
      // Leaves room for the event's or trace's own wording around a server text that is cut at 1
      // KB.
      EXPECT_LT(r.text.size(), 4096u) << label << ": event " << r.event_id;
      // The servers here send a tab as &#9;, which becomes a real tab when the XML is parsed, so
      // it reaches the record unless it is escaped when shown.
      EXPECT_EQ(r.text.find('\t'), std::string::npos) << label << ": " << r.text;
    }
  };
  // The sizes sit on either side of the limit of 1048576 bytes. A text of 900 * 1024 = 921600
  // bytes is read whole and shown as its first 1024 bytes plus a note of the full length. One of
  // 4194304 bytes makes the body too large, so the refusal inside is never seen and the event is
  // 2024 instead of 2000.
  struct Case {
    const char* label;
    std::string errorText;
    uint16_t event;
    std::string shown;  // the event's last insertion string
  } const cases[] = {
      {"control bytes", "Bad&#9;PIN&#10;line&#13;", 2000, "Bad\\tPIN\\nline\\r"},
      {"long text within the body limit", std::string(900 * 1024, 'z'), 2000,
       std::string(1024, 'z') + " ...[cut, 921600 bytes in all]"},
      {"body past the limit: not read on", std::string(4u << 20, 'z'), 2024, "2f78"},
  };
  int32_t id = 800;
  for (const Case& c : cases) {
    events_.Clear();
    HttpTestServer server;
    server.Queue(Reply(FailureBody(403, c.errorText)));
    Page page(++id, "hello");
    EXPECT_EQ(SendOne(Entry(server.port()), page), 1) << c.label;
    EXPECT_EQ(page.status.load(), kPageFailed) << c.label;
    const auto errors = ErrorEvents();
    ASSERT_EQ(errors.size(), 1u) << c.label;
    EXPECT_EQ(errors[0].event_id, c.event) << c.label;
    EXPECT_EQ(errors[0].strings.back(), c.shown) << c.label;
    checkRecords(c.label);
    // A body that was read is traced once.
    const auto traces = Traces();
    // Only the response holds this element name, and it stands early enough to survive the cut.
    // The oversized body was never read as a response, so no trace of it is expected.
    const size_t bodyTraces =
        std::count_if(traces.begin(), traces.end(), [](const std::string& t) { return t.find("wctp-Failure") != std::string::npos; });
    EXPECT_EQ(bodyTraces, c.event == 2000 ? 1u : 0u) << c.label;
  }

  // A status query's reply text comes back whole; its traces are shown cut.
  events_.Clear();
  HttpTestServer server;
  const std::string reply = "On my way&#9;" + std::string(5000, 'r');
  server.Queue(Reply(StatusBody(true, reply)));
  CPageEngineWCTP engine(Entry(server.port()), 0, &log_);
  ASSERT_EQ(engine.OpenConnection(), 1);
  int delivered = -1, replied = -1;
  std::string text;
  EXPECT_EQ(engine.QueryClaim("T1", "5551234", delivered, replied, text), 1);
  // Cutting and escaping are for display only: the caller gets the real tab and all 5000 further
  // characters.
  EXPECT_EQ(text, "On my way\t" + std::string(5000, 'r'));
  checkRecords("status query");
}

TEST_F(WctpEngine, MissingTemplateSendsAnEmptyRequestAnsweredWithoutCode) {
  // Taken away before the engine is built, so nothing can have read it earlier.
  std::filesystem::remove(ProgramDir() + "WCTPSend.xml");
  HttpTestServer server;  // nothing queued: 404 with an empty body
  Page page(80, "lost");
  EXPECT_EQ(SendOne(Entry(server.port()), page), 1);
  EXPECT_EQ(page.status.load(), kPageFailed);
  ASSERT_EQ(server.Requests().size(), 1u);
  // A template that cannot be read counts as empty text, and filling an empty text gives an empty
  // document. The request is posted all the same, and the failure shows only through the server's
  // answer.
  EXPECT_EQ(server.Requests()[0].body, "");
  ASSERT_EQ(ErrorEvents().size(), 1u);
  EXPECT_EQ(ErrorEvents()[0].event_id, 2021);
  EXPECT_EQ(ErrorEvents()[0].strings.back(), "HTTP status 404");
}

// Offers the same acceptance behind three certificates. Only the connection check differs, so a
// page that fails here was stopped before the answer could count.
TEST_F(WctpEngine, HttpsChecksTheServerCertificate) {
  const auto& certs = qvnx::testing::GetTestCertificates();
  struct Case {
    const char* label;
    qvnx::testing::CertPair pair;
    int32_t status;
    std::string lastText;
  } const cases[] = {
      {"trusted", certs.server, kPageSent, ""},
      {"names another host", certs.wrong_host, kPageFailed, "2f06"},
      {"unknown issuer", certs.unknown_ca, kPageFailed, "2f0d"},
  };
  int32_t id = 90;
  for (const Case& c : cases) {
    events_.Clear();
    HttpTestServer server(qvnx::testing::ServerTls{c.pair.cert_file, c.pair.key_file, false});
    server.Queue(Reply(SuccessBody(200)));
    Page page(++id, "secure");
    // Uses the name localhost, not the address the other tests use, because the certificate is
    // compared with the host named in the entry.
    EXPECT_EQ(SendOne("WCTP:localhost:" + std::to_string(server.port()) + ":wctp:1:me:code", page), 1) << c.label;
    EXPECT_EQ(page.status.load(), c.status) << c.label;
    if (c.status == kPageSent) {
      EXPECT_TRUE(ErrorEvents().empty()) << c.label;
      continue;
    }
    ASSERT_EQ(ErrorEvents().size(), 1u) << c.label;
    EXPECT_EQ(ErrorEvents()[0].event_id, 2024) << c.label;
    // Error numbers in hexadecimal again: 2f06 is 12038 for the wrong name and 2f0d is 12045 for
    // the unknown issuer.
    EXPECT_EQ(ErrorEvents()[0].strings.back(), c.lastText) << c.label;
  }
}

}  // namespace
