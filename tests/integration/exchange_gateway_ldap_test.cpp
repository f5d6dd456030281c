// The Exchange connector program ("QuorvaneEX" in console mode) against a real slapd, the file-backed
// gateway store and an SMTP relay on loopback: an envelope dropped into MTS-OUT with qvnx-mta is taken
// in, paged to the relay, and answered in the transfer agent's spool with a delivery or non-delivery
// report whose recipient is the device contact's directory entry again; recipients of another type are
// logged; and the start-ups that lack what the logon needs stop with 1069 and say what is missing.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "tests/support/exchange_connector.h"
#include "tests/support/smtp_test_server.h"
#include "tests/support/snpp_test_server.h"

namespace {

namespace fs = std::filesystem;
namespace ex = qvnx::testing::exchange;
using ex::DeleteParameter;
using ex::DeviceContactLdif;
using ex::Drop;
using ex::Install;
using ex::kGateway;
using ex::kMta;
using ex::kParameters;
using ex::kRecipients;
using ex::SetParameter;
using qvnx::registry::Hive;
using qvnx::registry::RegKey;
using qvnx::testing::BackgroundProgram;
using qvnx::testing::ProgramResult;
using qvnx::testing::RunProgram;
using qvnx::testing::SmtpTestServer;
using qvnx::testing::SnppTestServer;
using qvnx::testing::StartDelay;
using qvnx::testing::WaitUntil;

const std::string kNdrText = "The pager could not be reached.";

std::vector<std::string> LinesWith(const std::string& text, const std::string& needle) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(needle) != std::string::npos) out.push_back(line);
  }
  return out;
}

class ExchangeGateway : public ex::ConnectorFixture {
 protected:
  void SetUp() override {
    ConnectorFixture::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(slapd().AddLdif(
        DeviceContactLdif("SMS Four", "sms4", "A/SMTP:%p@sms.example/5550004///80/0/0/ffffff/ffffff") +
            DeviceContactLdif("SMS Five", "sms5", "A/SMTP:%p@refused.example/5550005///80/0/0/ffffff/ffffff"),
        &error))
        << error;
  }

  // One try per page, the configured non-delivery text.
  config::ConnectorConfig Configuration() const override {
    config::ConnectorConfig c = ex::OneTryConfiguration();
    c.NdrText = kNdrText;
    return c;
  }

  // The dumps of the submitted messages whose list line holds `text`.
  static std::vector<std::string> Submitted(const std::string& text) {
    std::vector<std::string> dumps;
    for (const std::string& line : LinesWith(RunProgram(kMta, {"list", "submitted"}).output, text)) {
      std::string id = line.substr(0, line.find_first_of(" \t"));
      dumps.push_back(RunProgram(kMta, {"dump", "submitted/" + id}).output);
    }
    return dumps;
  }
};

std::string Envelope(const std::string& recipients, const std::string& subject = "DB1") {
  return "[envelope]\n"
         "sender = Alice Admin <EX:" + kRecipients + "alice>\n"
         "report = yes\n" + recipients +
         "[content]\n"
         "subject = " + subject + "\n"
         "body = Server DB1 is down\n"
         "sender = Alice Admin <EX:" + kRecipients + "alice>\n";
}

std::string Recipient(const std::string& name, const std::string& address) {
  // As the transfer agent writes a row: the gateway answers for it, the sender asked for a delivery report.
  return "[recipient]\nname = " + name + "\naddress = " + address +
         "\nPR_RESPONSIBILITY = yes\nPR_ORIGINATOR_DELIVERY_REPORT_REQUESTED = yes\n";
}

TEST_F(ExchangeGateway, EnvelopesArePagedAndAnsweredWithReportsToTheDirectoryEntries) {
  StartDelay delay("0");
  SmtpTestServer::Options options;
  options.refuse = {"5550005@refused.example"};
  SmtpTestServer relay(options);
  ASSERT_TRUE(relay.started());
  RegKey mail;
  ASSERT_EQ(mail.Create(Hive::kLocalMachine, "SOFTWARE\\Quorvane\\Mail"), 0u);
  ASSERT_EQ(mail.SetString("RelayHost", "127.0.0.1"), 0u);
  ASSERT_EQ(mail.SetDword("RelayPort", relay.port()), 0u);

  if (std::getenv("QVNX_DEBUG_TRACE")) {
    RegKey params;
    ASSERT_EQ(params.Create(Hive::kLocalMachine, kParameters), 0u);
    ASSERT_EQ(params.SetDword("Debug", 0x200), 0u);
  }
  BackgroundProgram gateway(kGateway, {"NOTSERV", "QuorvaneEX"});
  ASSERT_TRUE(gateway.started());
  ASSERT_TRUE(WaitUntil(30000, [] { return ex::StartCount() > 0; }))
      << ex::EventLog();

  Drop(Envelope(Recipient("SMS Four", "EX:" + kRecipients + "sms4")));
  Drop(Envelope(Recipient("SMS Five", "EX:" + kRecipients + "sms5")));
  Drop(Envelope(Recipient("Mail User", "SMTP:someone@example.org") + Recipient("SMS Four", "EX:" + kRecipients + "sms4")));

  ASSERT_TRUE(WaitUntil(60000, [&] { return Submitted("REPORT.").size() == 3; }))
      << RunProgram(kMta, {"list", "submitted"}).output << RunProgram(kMta, {"list", "mts-out"}).output
      << relay.Received().size() << " mails\n"
      << ex::EventLog();
  EXPECT_TRUE(RunProgram(kMta, {"list", "mts-out"}).output.empty()) << "every envelope was taken";

  std::vector<std::string> mailed;
  for (const auto& m : relay.Received()) mailed.insert(mailed.end(), m.rcpt_tos.begin(), m.rcpt_tos.end());
  EXPECT_EQ(std::count(mailed.begin(), mailed.end(), "5550004@sms.example"), 2) << "both envelopes for SMS Four";

  const std::vector<std::string> drs = Submitted("REPORT.IPM.NOTE.DR");
  ASSERT_EQ(drs.size(), 2u);
  for (const std::string& dr : drs) {
    EXPECT_NE(dr.find(kRecipients + "sms4"), std::string::npos) << "mapped back to the contact:\n" << dr;
    EXPECT_NE(dr.find("System Administrator"), std::string::npos) << dr;
  }
  const std::vector<std::string> ndrs = Submitted("REPORT.IPM.NOTE.NDR");
  ASSERT_EQ(ndrs.size(), 1u);
  EXPECT_NE(ndrs[0].find(kRecipients + "sms5"), std::string::npos) << ndrs[0];
  EXPECT_NE(ndrs[0].find(kNdrText), std::string::npos) << ndrs[0];

  const std::vector<std::string> unsupported =
      LinesWith(ex::EventLog(), "Message received with unsupported message type of SMTP.  Looking for PAGE.");
  EXPECT_EQ(unsupported.size(), 1u) << ex::EventLog();

  // A stop with envelopes in flight loses none: each is reported or still in MTS-OUT for the next start.
  const std::vector<std::string> late{"Late 1", "Late 2", "Late 3"};
  for (const std::string& subject : late) Drop(Envelope(Recipient("SMS Four", "EX:" + kRecipients + "sms4"), subject));
  gateway.Signal(SIGINT);
  ProgramResult stopped;
  ASSERT_TRUE(gateway.Wait(90000, stopped));
  EXPECT_EQ(stopped.exit_code, 0) << stopped.output;
  const std::string waiting = RunProgram(kMta, {"list", "mts-out"}).output;
  for (const std::string& subject : late) {
    const bool reported = !Submitted("\"" + subject + "\"").empty();
    const bool left = waiting.find("\"" + subject + "\"") != std::string::npos;
    EXPECT_TRUE(reported != left) << subject << ": reported " << reported << ", left in MTS-OUT " << left;
  }
}

// A relay that holds the answer to a page's data for 30 s: the stop cuts the mail transfer as it cuts any
// other call, instead of waiting for the relay, and the mail the relay accepted before it is reported
// delivered. A relay answers nothing to a client that left, so the cut page is not delivered.
TEST_F(ExchangeGateway, AStopCutsAMailTheRelayHoldsAndReportsNoFailureForAcceptedMail) {
  constexpr int kHoldSeconds = 30;
  StartDelay delay("0");
  SmtpTestServer::Options options;
  options.hold = {"5550007@slow.example"};
  options.hold_seconds = kHoldSeconds;
  SmtpTestServer relay(options);
  ASSERT_TRUE(relay.started());
  std::string error;
  ASSERT_TRUE(slapd().AddLdif(
      DeviceContactLdif("SMS Seven", "sms7", "A/SMTP:%p@slow.example/5550007///80/0/0/ffffff/ffffff"), &error))
      << error;
  RegKey mail;
  ASSERT_EQ(mail.Create(Hive::kLocalMachine, "SOFTWARE\\Quorvane\\Mail"), 0u);
  ASSERT_EQ(mail.SetString("RelayHost", "127.0.0.1"), 0u);
  ASSERT_EQ(mail.SetDword("RelayPort", relay.port()), 0u);
  BackgroundProgram gateway(kGateway, {"NOTSERV", "QuorvaneEX"});
  ASSERT_TRUE(gateway.started());
  ASSERT_TRUE(WaitUntil(30000, [] { return ex::StartCount() > 0; })) << ex::EventLog();

  // One message to both: the page to SMS Four is accepted at once, the one to SMS Seven is held.
  Drop(Envelope(Recipient("SMS Four", "EX:" + kRecipients + "sms4") + Recipient("SMS Seven", "EX:" + kRecipients + "sms7"),
                "Both"));
  ASSERT_TRUE(WaitUntil(30000, [&] { return relay.Received().size() == 1 && relay.DataHeld() == 1; }))
      << relay.Received().size() << " accepted, " << relay.DataHeld() << " held\n" << ex::EventLog();

  gateway.Signal(SIGINT);
  ProgramResult stopped;
  ASSERT_TRUE(gateway.Wait(10000, stopped)) << "the stop waited for the relay's answer";
  EXPECT_EQ(stopped.exit_code, 0) << stopped.output;

  std::vector<std::string> accepted;
  for (const auto& m : relay.Received()) accepted.insert(accepted.end(), m.rcpt_tos.begin(), m.rcpt_tos.end());
  EXPECT_EQ(accepted, std::vector<std::string>{"5550004@sms.example"});
  const std::vector<std::string> drs = Submitted("REPORT.IPM.NOTE.DR");
  ASSERT_EQ(drs.size(), 1u) << RunProgram(kMta, {"list", "submitted"}).output;
  EXPECT_NE(drs[0].find(kRecipients + "sms4"), std::string::npos) << drs[0];
  for (const std::string& ndr : Submitted("REPORT.IPM.NOTE.NDR")) {
    EXPECT_EQ(ndr.find(kRecipients + "sms4"), std::string::npos) << "accepted mail reported as failed:\n" << ndr;
  }
}

TEST_F(ExchangeGateway, ATwoWayDevicesReplyReachesTheSendersMailbox) {
  SnppTestServer peer;
  peer.Script("SEND", {"960 77 88 OK, Message Queued for Delivery"});
  peer.Script("MSTA", {"889 77 88 See you at noon"});
  std::string error;
  ASSERT_TRUE(slapd().AddLdif(
      DeviceContactLdif("SMS Six", "sms6", "T/" + peer.PlainEntry() + "/1234///80/0/0/ffffff/ffffff"), &error))
      << error;
  StartDelay delay("0");
  BackgroundProgram gateway(kGateway, {"NOTSERV", "QuorvaneEX"});
  ASSERT_TRUE(gateway.started());
  ASSERT_TRUE(WaitUntil(30000, [] { return ex::StartCount() > 0; })) << ex::EventLog();
  Drop(Envelope(Recipient("SMS Six", "EX:" + kRecipients + "sms6"), "Lunch?"));
  // The device's reply comes with the claim check, about a minute after the page.
  EXPECT_TRUE(WaitUntil(180000, [] { return !Submitted("Reply from Text Message Device").empty(); }))
      << ex::EventLog();
  gateway.Signal(SIGINT);
  ProgramResult stopped;
  ASSERT_TRUE(gateway.Wait(90000, stopped));
  const std::vector<std::string> replies = Submitted("Reply from Text Message Device");
  ASSERT_EQ(replies.size(), 1u) << ex::EventLog();
  EXPECT_NE(replies[0].find(kRecipients + "alice"), std::string::npos) << "to the sender's mailbox:\n" << replies[0];
  EXPECT_NE(replies[0].find("See you at noon"), std::string::npos) << replies[0];
}

TEST_F(ExchangeGateway, StartUpsWithoutWhatTheLogonNeedsStopWith1069) {
  struct Case {
    const char* label;
    std::function<void()> arrange;
    const char* reason;
  } cases[] = {
      {"no ObjectGUID", [] { DeleteParameter("ObjectGUID"); }, "ObjectGUID"},
      {"no HomeDSA", [] { DeleteParameter("HomeDSA"); }, "HomeDSA"},
      {"no store", [] { fs::remove_all(ex::Root() / "mapi" / "store"); }, "gateway store"},
      {"no connector object", [] { SetParameter("ADPath", "CN=Nowhere,CN=Configuration"); }, "connector object"},
  };
  StartDelay delay("0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    c.arrange();
    ProgramResult r = RunProgram(kGateway, {"NOTSERV", "QuorvaneEX"});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("stopped with exit code 1069"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
    Install();
  }
}

}  // namespace
