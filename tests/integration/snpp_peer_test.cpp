// The standalone connector delivering pages to SNPP servers on loopback, as a person uses it: installed
// with RegSVService, started in console mode, messages submitted with qvnx-rpc; the server receives the
// page, the result log says SENT, and a provider that fails passes the page to the next access entry.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "tests/support/program_runner.h"
#include "tests/support/snpp_test_server.h"
#include "tests/support/temp_root.h"
#include "tests/support/test_certificates.h"
#include "tests/support/text_lines.h"

namespace {

using qvnx::testing::BackgroundProgram;
using qvnx::testing::GetTestCertificates;
using qvnx::testing::ProgramResult;
using qvnx::testing::RunProgram;
using qvnx::testing::ServerTls;
using qvnx::testing::SnppTestServer;
using qvnx::testing::WaitUntil;
using Lines = std::vector<std::string>;

// Starts the installed gateway once per test in its own root and sends pages to scripted SNPP
// servers, both plain and over TLS. The fixture registers the service, adds the test CA and waits
// for the start event, so that a test body can submit at once. Submit hands a page to qvnx-rpc,
// WaitForResult polls the result log for its text, and the servers' recorded sessions show which
// commands arrived. TearDown interrupts the gateway and requires a clean exit.
const std::string kGateway = QVNX_PROGRAM_QVNXGATEWAY;
const std::string kRpc = QVNX_PROGRAM_QVNX_RPC;
const std::string kReg = QVNX_PROGRAM_QVNX_REG;

// Returns an optional because the server's constructor and the table of cases use std::nullopt for
// a plain server.
std::optional<ServerTls> Tls(const qvnx::testing::CertPair& pair) {
  return ServerTls{pair.cert_file, pair.key_file, false};
}

// Builds an alphanumeric device string. The access list may hold several entries joined by
// semicolons, tried from left to right: Device("X;Y", "4321") gives
// A/X;Y/4321///160/0/0/ffffff/ffffff.
std::string Device(const std::string& accessList, const std::string& pin) {
  return "A/" + accessList + "/" + pin + "///160/0/0/ffffff/ffffff";
}

std::string TlsEntry(const SnppTestServer& server) {
  return "SNPP:localhost:" + std::to_string(server.port()) + ":1:0";
}

// The standalone service on a private root, trusting the test CA, stopped with Ctrl-C at the end.
class SnppServiceTest : public ::testing::Test {
 protected:
  // The CA is stored before the gateway starts, so it is there from its first read. If an
  // assertion fails here, GoogleTest skips the test body but still runs TearDown, which is why
  // TearDown checks gateway_ before using it.
  void SetUp() override {
    ::setenv("QVNX_START_DELAY_MS", "0", 1);
    ASSERT_EQ(RunProgram(kGateway, {"RegSVService"}).exit_code, 0);
    ProgramResult ca = RunProgram(kReg, {"add", "HKLM\\SOFTWARE\\Quorvane\\Network", "/v", "ExtraCAFile", "/d",
                                         GetTestCertificates().ca_file, "/f"});
    ASSERT_EQ(ca.exit_code, 0) << ca.output;
    gateway_.emplace(kGateway, Lines{"NOTSERV", "QuorvaneSV"});
    ASSERT_TRUE(gateway_->started());
    // Event 1034 marks the service as started; a page submitted before it could find no server to
    // take it.
    ASSERT_TRUE(WaitUntil(20000, [&] { return !EventsWithId("1034").empty(); })) << EventLog();
  }
  void TearDown() override {
    if (gateway_ && gateway_->started()) {
      gateway_->Signal(SIGINT);
      ProgramResult stopped;
      EXPECT_TRUE(gateway_->Wait(60000, stopped));
      EXPECT_EQ(stopped.exit_code, 0) << stopped.output;
    }
    ::unsetenv("QVNX_START_DELAY_MS");
  }

  // The Application event log's text.
  std::string EventLog() const {
    return qvnx::testing::ReadText(root_.path() / "eventlog" / "Application.log");
  }
  // The texts of the service's events with that id, in order (fields: time, source, type, category,
  // id, text).
  std::vector<std::string> EventsWithId(const std::string& id) const {
    std::vector<std::string> out;
    std::istringstream lines(EventLog());
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      Lines f;
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
      // Requiring six fields keeps the f[4] and f[5] accesses in range and drops partly written
      // lines. An event with an empty text is dropped as well, because getline yields no field
      // after a final tab.
      if (f.size() >= 6 && f[1] == "QuorvaneSV" && f[4] == id) out.push_back(f[5]);
    }
    return out;
  }
  // The result log line of the message with `text`, once written.
  std::string ResultLine(const std::string& text) const {
    const std::string log = qvnx::testing::ReadText(root_.path() / "program" / "QVSV.log");
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      // The first line containing the text wins, so each message in a test needs a text that is
      // not part of another's line.
      if (line.find(text) != std::string::npos) return line;
    }
    return {};
  }
  std::string WaitForResult(const std::string& text) const {
    std::string line;
    // The predicate stores the line as it polls. On a time-out the result stays empty, and the
    // callers' search for SENT then fails with that empty line.
    WaitUntil(60000, [&] { return !(line = ResultLine(text)).empty(); });
    return line;
  }
  // ASSERT_EQ needs a function returning void. A failure leaves only Submit, so the calling test
  // runs on.
  static void Submit(const Lines& args) {
    ProgramResult r = RunProgram(kRpc, args);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find_first_of("0123456789"), std::string::npos) << "the page's message id: " << r.output;
  }

  // Members are destroyed in reverse order, so the gateway goes before the root directory it works
  // in.
  qvnx::testing::TempRoot root_;
  std::optional<BackgroundProgram> gateway_;
};

TEST_F(SnppServiceTest, APageReachesTheServerPlainAndOverTls) {
  SnppTestServer plain;
  SnppTestServer tls(Tls(GetTestCertificates().server));
  Submit({"IMessaging", "SendSNPP", "me", "pager1", "127.0.0.1", std::to_string(plain.port()), "80", "5551234",
          "Hello over TCP"});
  Submit({"IClient", "SendMessage", "me", "pager2", Device(TlsEntry(tls), "777"), "Hello over TLS"});

  struct Want {
    SnppTestServer* server;
    const char* text;
    Lines lines;
  };
  const Want wants[] = {
      {&plain, "Hello over TCP", {"PAGE 5551234", "MESS Hello over TCP", "SEND", "RESE", "QUIT"}},
      {&tls, "Hello over TLS", {"PAGE 777", "MESS Hello over TLS", "SEND", "RESE", "QUIT"}},
  };
  for (const Want& w : wants) {
    const std::string line = WaitForResult(w.text);
    EXPECT_NE(line.find("SENT,"), std::string::npos) << line;
    ASSERT_TRUE(w.server->WaitForSessions(1)) << w.text;
    // Comparing the whole list of sessions also catches a page that was sent twice or over a
    // second connection.
    EXPECT_EQ(w.server->Sessions(), std::vector<Lines>({w.lines})) << w.text;
  }
  EXPECT_EQ(tls.failed_handshakes(), 0);
}

TEST_F(SnppServiceTest, AProviderThatFailsPassesThePageToTheNextEntry) {
  struct Case {
    const char* text;
    std::optional<ServerTls> tls;  // of the first entry's server
    const char* word;              // the first server's scripted word and reply ("" for none)
    const char* reply;
    const char* event;             // the failure event the first entry writes
  };
  const auto& certs = GetTestCertificates();
  // Each row fails at a different stage: a refusal at PAGE, a dropped connection at SEND, and a
  // rejected certificate before any command. The event ids differ, so one row's event cannot
  // satisfy another row's check.
  const Case cases[] = {
      {"Refused with 421", std::nullopt, "PAGE", "421 Too Many Errors, Goodbye", "3005"},
      {"Connection dropped", std::nullopt, "SEND", SnppTestServer::kDrop, "3008"},
      {"Certificate expired", Tls(certs.expired), "", nullptr, "3010"},
  };
  // Both sets of servers live until the test ends, as the pages are delivered while later ones are
  // still being submitted.
  std::vector<std::unique_ptr<SnppTestServer>> firsts, seconds;
  for (const Case& c : cases) {
    firsts.push_back(std::make_unique<SnppTestServer>(c.tls));
    seconds.push_back(std::make_unique<SnppTestServer>());
    // The expired certificate row has a null reply and needs no script, since its failure comes
    // from the handshake.
    if (c.reply != nullptr) firsts.back()->Script(c.word, {c.reply});
    const std::string first = c.tls ? TlsEntry(*firsts.back()) : firsts.back()->PlainEntry();
    Submit({"IClient", "SendMessage", "me", "pager1", Device(first + ";" + seconds.back()->PlainEntry(), "4321"),
            c.text});
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string line = WaitForResult(c.text);
    // The result log must name the second server's entry, which proves that the fallback delivered
    // the page and not the first server.
    EXPECT_NE(line.find("SENT,\"" + seconds[i]->PlainEntry() + "\""), std::string::npos) << c.text << ": " << line;
    ASSERT_TRUE(seconds[i]->WaitForSessions(1)) << c.text;
    EXPECT_EQ(seconds[i]->Sessions(),
              std::vector<Lines>({{"PAGE 4321", std::string("MESS ") + c.text, "SEND", "RESE", "QUIT"}}))
        << c.text;
    EXPECT_FALSE(EventsWithId(c.event).empty()) << c.text << "\n" << EventLog();
  }
}

}  // namespace
