// The standalone connector delivering through WCTP as a person runs it: installed with RegSVService
// (which places the request templates in the program directory), started in console mode, handed
// messages through qvnx-rpc; a loopback WCTP server takes the requests, and the result log and the event
// log tell what happened.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "tests/support/http_test_server.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_root.h"
#include "tests/support/text_lines.h"

namespace {

using qvnx::testing::BackgroundProgram;
using qvnx::testing::HttpReply;
using qvnx::testing::HttpTestServer;
using qvnx::testing::ProgramResult;
using qvnx::testing::ReadText;
using qvnx::testing::RunProgram;
using qvnx::testing::WaitUntil;

const std::string kGateway = QVNX_PROGRAM_QVNXGATEWAY;
const std::string kRpc = QVNX_PROGRAM_QVNX_RPC;

// Wraps `result` in the response envelope. The HTTP status stays at its default of 200, so even a
// wctp-Failure arrives as a successful HTTP exchange and the verdict lies in the body alone.
HttpReply WctpReply(const std::string& result) {
  HttpReply reply;
  reply.headers = {"Content-Type: text/xml"};
  reply.body = "<?xml version=\"1.0\"?>\r\n<wctp-Operation wctpVersion=\"wctp-dtd-v1r3\">\r\n"
               "  <wctp-SubmitRequestResponse>\r\n    " + result +
               "\r\n  </wctp-SubmitRequestResponse>\r\n</wctp-Operation>\r\n";
  return reply;
}

// "QuorvaneSV" installed on a private root and running in console mode; stopped with Ctrl-C at the end.
class WctpService : public ::testing::Test {
 protected:
  // Has to be in the environment before SetUp starts the gateway; the destructor removes it so
  // that later tests in this process do not see it.
  WctpService() { ::setenv("QVNX_START_DELAY_MS", "0", 1); }
  ~WctpService() override { ::unsetenv("QVNX_START_DELAY_MS"); }

  // The service must be registered before it can be started by name. The wait for event 1034 makes
  // sure that a test hands over its message only once the service has logged its start.
  void SetUp() override {
    ASSERT_EQ(RunProgram(kGateway, {"RegSVService"}).exit_code, 0);
    gateway_ = std::make_unique<BackgroundProgram>(kGateway, std::vector<std::string>{"NOTSERV", "QuorvaneSV"});
    ASSERT_TRUE(gateway_->started());
    ASSERT_TRUE(WaitUntil(20000, [&] { return EventLog().find("\t1034\t") != std::string::npos; })) << EventLog();
  }

  void TearDown() override {
    // TearDown also runs after a fatal failure in SetUp, and when the registration failed there is
    // no gateway to stop.
    if (!gateway_) return;
    gateway_->Signal(SIGINT);
    ProgramResult stopped;
    EXPECT_TRUE(gateway_->Wait(60000, stopped));
    EXPECT_EQ(stopped.exit_code, 0) << stopped.output;
  }

  // Reads the file afresh on every call, so a WaitUntil condition sees lines added since its last
  // look.
  std::string EventLog() const { return ReadText(root_.path() / "eventlog" / "Application.log"); }
  // The shared result log of the standalone service.
  std::string ResultLog() const { return ReadText(root_.path() / "program" / "QVSV.log"); }
  // A plain substring search over the whole log; callers pass the result word with its comma, as
  // in "SENT,".
  bool ResultLogged(const std::string& word) const { return ResultLog().find(word) != std::string::npos; }

  qvnx::testing::TempRoot root_;
  // Declared after root_, so it is destroyed first, before the directory its program works in.
  std::unique_ptr<BackgroundProgram> gateway_;
};

TEST_F(WctpService, MessageSentWithSendWCTPReachesTheServerAsItsRequest) {
  HttpTestServer server;
  // Queued before the message is sent, because the server answers 404 when no reply is waiting.
  server.Queue(WctpReply("<wctp-Success successCode=\"200\" successText=\"Accepted\"/>"));
  const std::string port = std::to_string(server.port());

  ProgramResult sent = RunProgram(
      kRpc, {"IMessaging", "SendWCTP", "Ann", "Bob", "127.0.0.1", port, "/gw/wctp", "160", "5551234", "Fish & chips <3 >"});
  ASSERT_EQ(sent.exit_code, 0) << sent.output;
  // The exit code of the rpc call does not tell whether the page was delivered, so the result log
  // is polled for up to 30 seconds.
  ASSERT_TRUE(WaitUntil(30000, [&] { return ResultLogged("SENT,"); })) << ResultLog() << EventLog();

  const auto requests = server.Requests();
  // Fatal, since requests[0] is read next; the exact count also shows that an accepted page is not
  // sent again.
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/gw/wctp");
  EXPECT_EQ(request.Header("Content-Type"), "text/xml");
  EXPECT_NE(request.body.find("<wctp-SubmitRequest>"), std::string::npos) << request.body;
  EXPECT_NE(request.body.find("senderID=\"3152601\""), std::string::npos) << request.body;
  EXPECT_NE(request.body.find("recipientID=\"5551234\""), std::string::npos) << request.body;
  EXPECT_NE(request.body.find("allowResponse=\"false\""), std::string::npos) << request.body;
  // The message's markup characters must arrive as hex character references, & as &#x26; and < as
  // &#x3c;, because either one raw in the text would make the XML malformed.
  EXPECT_NE(request.body.find("<wctp-Alphanumeric>Fish &#x26; chips &#x3c;3 &#x3e;</wctp-Alphanumeric>"),
            std::string::npos)
      << request.body;
  const std::string results = ResultLog();
  // The path "/gw/wctp" is logged without its leading slash and with the inner one written as its
  // decimal character code, (47).
  EXPECT_NE(results.find("SENT,\"WCTP:127.0.0.1:" + port + ":gw(47)wctp\",\"Ann\""), std::string::npos) << results;
  // The result log holds the message as it was typed, not in its XML form.
  EXPECT_NE(results.find("Fish & chips <3 >"), std::string::npos) << results;
}

TEST_F(WctpService, RefusedPageFallsBackToTheNextAccessEntry) {
  // The first server refuses every attempt (the default RetryCounter 5: six of them), the second accepts.
  HttpTestServer refusing;
  HttpTestServer accepting;
  // One first attempt plus five retries makes six refusals; a seventh request would find the queue
  // empty and get a 404.
  for (int i = 0; i < 6; ++i) refusing.Queue(WctpReply("<wctp-Failure errorCode=\"402\" errorText=\"bad code\"/>"));
  accepting.Queue(WctpReply("<wctp-Success successCode=\"200\" successText=\"Accepted\"/>"));
  // The last two fields of an access entry come back in the request as senderID and securityCode,
  // as the check on the second server's body shows.
  const std::string first = "WCTP:127.0.0.1:" + std::to_string(refusing.port()) + ":wctp:0:gw1:first-secret";
  const std::string second = "WCTP:127.0.0.1:" + std::to_string(accepting.port()) + ":wctp:0:gw2:second-secret";
  // Both access entries share one slash-separated field, joined by ";", and their order decides
  // which server is tried first.
  const std::string device = "A/" + first + ";" + second + "/5551234///160/0/0/ffffff/ffffff";

  ProgramResult sent = RunProgram(kRpc, {"IClient", "SendMessage", "Ann", "pager1", device, "Call the desk"});
  ASSERT_EQ(sent.exit_code, 0) << sent.output;
  // Also ends on "FAILED,", so a page that is given up shows in the checks below without waiting
  // out the timeout.
  ASSERT_TRUE(WaitUntil(30000, [&] { return ResultLogged("SENT,") || ResultLogged("FAILED,"); }))
      << ResultLog() << EventLog();

  EXPECT_EQ(refusing.Requests().size(), 6u);
  ASSERT_EQ(accepting.Requests().size(), 1u);
  const std::string body = accepting.Requests()[0].body;
  EXPECT_NE(body.find("senderID=\"gw2\" securityCode=\"second-secret\""), std::string::npos) << body;
  EXPECT_NE(body.find("<wctp-Alphanumeric>Call the desk</wctp-Alphanumeric>"), std::string::npos) << body;

  const std::string results = ResultLog();
  const std::string events = EventLog();
  // The expected text stops after "gw2:" because the security code that follows it in the device
  // must not be logged.
  EXPECT_NE(results.find("SENT,\"WCTP:127.0.0.1:" + std::to_string(accepting.port()) + ":wctp:0:gw2:"),
            std::string::npos)
      << results;
  // The six refusals must leave no failure in the result log, since the page did get through by
  // the second entry.
  EXPECT_EQ(results.find("FAILED,"), std::string::npos) << results;
  // The event names the refusing server by its port and carries both the connector's wording for
  // error 402 and the server's own errorText.
  EXPECT_NE(events.find("\t2001\tError sending message for PIN number 5551234 to WCTP server at 127.0.0.1 on port " +
                        std::to_string(refusing.port()) +
                        ".  The security code for this senderID is invalid.  The remote server returned the "
                        "message \"bad code\"."),
            std::string::npos)
      << events;
  // Both codes were part of the device handed to the connector, so either could leak into a log
  // line that quotes the address.
  for (const char* secret : {"first-secret", "second-secret"}) {
    EXPECT_EQ(results.find(secret), std::string::npos) << results;
    EXPECT_EQ(events.find(secret), std::string::npos) << events;
  }
}

}  // namespace
