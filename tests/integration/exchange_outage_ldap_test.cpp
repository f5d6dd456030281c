// The Exchange connector program ("QuorvaneEX" in console mode) with a directory (the private slapd)
// that goes away and comes back, and an SMTP relay on loopback: an envelope that arrives while the
// directory is down waits in MTS-OUT with one event and is paged once the directory is back; a page
// whose reports could not be written because the directory went away after it was sent is reported
// later, in the same run or after a restart, without being sent again.

#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "tests/support/exchange_connector.h"
#include "tests/support/smtp_test_server.h"

namespace {

namespace ex = qvnx::testing::exchange;
using ex::kMta;
using qvnx::registry::Hive;
using qvnx::registry::RegKey;
using qvnx::testing::BackgroundProgram;
using qvnx::testing::ProgramResult;
using qvnx::testing::RunProgram;
using qvnx::testing::SmtpTestServer;
using qvnx::testing::StartDelay;
using qvnx::testing::WaitUntil;

// The directory's event; the intake reads MTS-OUT again at least once a minute, so a wait for the next
// pass after the directory is back is up to a minute long.
const std::string kDirectoryWaits = "; envelopes wait in MTS-OUT and are taken once it answers again.";
constexpr int kPassMs = 150000;

size_t Count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

std::string MtsOut() { return RunProgram(kMta, {"list", "mts-out"}).output; }

size_t SubmittedCount(const std::string& text) { return Count(RunProgram(kMta, {"list", "submitted"}).output, text); }

// A connector run in the background, stopped with Ctrl-C by Stop or at the end of its scope.
class RunningConnector {
 public:
  RunningConnector() : startsBefore_(ex::StartCount()), gateway_(ex::kGateway, {"NOTSERV", "QuorvaneEX"}) {}
  ~RunningConnector() { Stop(); }
  bool Started() {
    return gateway_.started() && WaitUntil(30000, [&] { return ex::StartCount() > startsBefore_; });
  }
  void Stop() {
    if (stopped_) return;
    stopped_ = true;
    gateway_.Signal(SIGINT);
    ProgramResult result;
    ASSERT_TRUE(gateway_.Wait(90000, result));
    EXPECT_EQ(result.exit_code, 0) << result.output;
  }

 private:
  StartDelay delay_{"0"};
  size_t startsBefore_;
  BackgroundProgram gateway_;
  bool stopped_ = false;
};

class ExchangeOutage : public ex::ConnectorFixture {
 protected:
  void SetUp() override {
    ConnectorFixture::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(slapd().AddLdif(
        ex::DeviceContactLdif("SMS Four", "sms4", "A/SMTP:%p@sms.example/5550004///80/0/0/ffffff/ffffff"), &error))
        << error;
  }

  void UseRelay(const SmtpTestServer& relay) {
    ASSERT_TRUE(relay.started());
    RegKey mail;
    ASSERT_EQ(mail.Create(Hive::kLocalMachine, "SOFTWARE\\Quorvane\\Mail"), 0u);
    ASSERT_EQ(mail.SetString("RelayHost", "127.0.0.1"), 0u);
    ASSERT_EQ(mail.SetDword("RelayPort", relay.port()), 0u);
  }

  // The directory comes back with what it held (the same database and socket).
  void RestartDirectory() {
    std::string error;
    ASSERT_TRUE(slapd().Start(false, &error)) << error;
  }

  static size_t Pages(const SmtpTestServer& relay, const std::string& text) {
    size_t n = 0;
    for (const auto& m : relay.Received()) n += m.Body().find(text) != std::string::npos;
    return n;
  }

  // Sends a page to SMS Four whose reports fail: the relay holds the page's answer while the directory
  // goes away, so the page is sent and its reports cannot be written. The directory comes back (with
  // `restartBetween`, while the connector is stopped) and the reports are expected without a second page.
  void ReportAfterTheOutage(bool restartBetween) {
    SmtpTestServer::Options options;
    options.hold = {"5550004@sms.example"};
    options.hold_seconds = 3;
    SmtpTestServer relay(options);
    UseRelay(relay);
    {
      RunningConnector connector;
      ASSERT_TRUE(connector.Started()) << ex::EventLog();
      // The sender asks for a delivery report, which needs the directory to find the contact again.
      std::string envelope = ex::PageEnvelope("SMS Four", "sms4", "Held page", "yes");
      const std::string row = "PR_RESPONSIBILITY = yes\n";
      envelope.insert(envelope.find(row) + row.size(), "PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED = yes\n");
      ex::Drop(envelope);
      ASSERT_TRUE(WaitUntil(60000, [&] { return relay.DataHeld() == 1; })) << ex::EventLog();
      slapd().Stop();
      ASSERT_TRUE(WaitUntil(60000, [] {
        return ex::EventLog().find("The reports of the message \"Held page\" could not be written") !=
               std::string::npos;
      })) << ex::EventLog();
      EXPECT_EQ(Pages(relay, "Held page"), 1u);
      EXPECT_NE(MtsOut().find("Held page"), std::string::npos) << "kept for its reports";
      if (restartBetween) {
        connector.Stop();
        RestartDirectory();
        RunningConnector again;
        ASSERT_TRUE(again.Started()) << ex::EventLog();
        EXPECT_TRUE(WaitUntil(kPassMs, [] { return SubmittedCount("REPORT.IPM.NOTE.DR") == 1 && MtsOut().empty(); }))
            << ex::EventLog() << MtsOut();
      } else {
        RestartDirectory();
        EXPECT_TRUE(WaitUntil(kPassMs, [] { return SubmittedCount("REPORT.IPM.NOTE.DR") == 1 && MtsOut().empty(); }))
            << ex::EventLog() << MtsOut();
      }
    }
    EXPECT_EQ(Pages(relay, "Held page"), 1u) << "paged again";
    EXPECT_EQ(SubmittedCount("REPORT.IPM.NOTE.NDR"), 0u) << RunProgram(kMta, {"list", "submitted"}).output;
  }
};

TEST_F(ExchangeOutage, AnEnvelopeThatArrivesWhileTheDirectoryIsDownWaitsAndIsPagedOnceItIsBack) {
  SmtpTestServer relay;
  UseRelay(relay);
  // The intake's traces show each pass over MTS-OUT.
  RegKey params;
  ASSERT_EQ(params.Create(Hive::kLocalMachine, ex::kParameters), 0u);
  ASSERT_EQ(params.SetDword("Debug", 0x200), 0u);
  {
    RunningConnector connector;
    ASSERT_TRUE(connector.Started()) << ex::EventLog();
    slapd().Stop();
    ex::Drop(ex::PageEnvelope("SMS Four", "sms4", "Outage one"));
    ASSERT_TRUE(WaitUntil(60000, [] { return Count(ex::EventLog(), kDirectoryWaits) == 1; })) << ex::EventLog();
    // A second envelope makes another pass while the directory is still down.
    const size_t passes = Count(ex::EventLog(), "MTSOUT6");
    ex::Drop(ex::PageEnvelope("SMS Four", "sms4", "Outage two"));
    ASSERT_TRUE(WaitUntil(60000, [&] { return Count(ex::EventLog(), "MTSOUT6") > passes; })) << ex::EventLog();
    EXPECT_EQ(Count(ex::EventLog(), kDirectoryWaits), 1u) << "one event per outage:\n" << ex::EventLog();
    EXPECT_EQ(Count(ex::EventLog(), "cannot be paged"), 0u) << ex::EventLog();
    const std::string waiting = MtsOut();
    EXPECT_NE(waiting.find("Outage one"), std::string::npos) << waiting;
    EXPECT_NE(waiting.find("Outage two"), std::string::npos) << waiting;
    EXPECT_TRUE(relay.Received().empty());

    RestartDirectory();
    EXPECT_TRUE(WaitUntil(kPassMs, [&] { return Pages(relay, "Outage") == 2 && MtsOut().empty(); }))
        << ex::EventLog() << MtsOut();
  }
  EXPECT_EQ(Pages(relay, "Outage one"), 1u);
  EXPECT_EQ(Pages(relay, "Outage two"), 1u);
  EXPECT_EQ(Count(ex::EventLog(), kDirectoryWaits), 1u);
  // The event names the directory and its error.
  std::istringstream lines(ex::EventLog());
  for (std::string line; std::getline(lines, line);) {
    if (line.find(kDirectoryWaits) == std::string::npos) continue;
    EXPECT_NE(line.find("The directory does not answer (" + slapd().ldapi_uri() + ": "), std::string::npos) << line;
    EXPECT_NE(line.find(", error 0x8007"), std::string::npos) << line;
  }
}

TEST_F(ExchangeOutage, AReportThatFailedInAnOutageIsWrittenLaterInTheRunWithoutASecondPage) {
  ReportAfterTheOutage(false);
}

TEST_F(ExchangeOutage, AReportThatFailedInAnOutageIsWrittenAfterARestartWithoutASecondPage) {
  ReportAfterTheOutage(true);
}

}  // namespace
