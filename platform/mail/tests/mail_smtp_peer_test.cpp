/*
 * Sends real mails over loopback connections to test relays and compares both Send's result and
 * what the relay received. The fixture writes the relay settings to the registry, and since Send
 * reads them anew on every call, a test can switch relay or policy between two mails. Covered are
 * delivery, refusals, unreachable relays, a stop during the wait for the relay's answer, the
 * STARTTLS policies and the protocol log.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/base/files.h"
#include "platform/base/win32_error.h"
#include "platform/mail/mail.h"
#include "platform/net/net_errors.h"
#include "platform/net/tls_settings.h"
#include "platform/registry/registry.h"
#include "platform/sync/cancel.h"
#include "tests/support/loopback_server.h"
#include "tests/support/program_runner.h"
#include "tests/support/smtp_test_server.h"
#include "tests/support/temp_root.h"
#include "tests/support/test_certificates.h"

namespace qvnx::mail {
namespace {

using testing::GetTestCertificates;
using testing::LoopbackServer;
using testing::PeerConnection;
using testing::ReceivedMail;
using testing::SmtpTestServer;

// A relay of the test's own script: it answers one mail's dialogue up to the end of the data, then hands
// the connection to `atEnd` for the answer to it.
LoopbackServer::Handler RelayUntilDataEnd(std::function<void(PeerConnection&)> atEnd) {
  // The handler keeps its own copy of atEnd, as it may run after this function has returned.
  return [atEnd](PeerConnection& peer) {
    peer.Write("220 relay ready\r\n");
    for (std::string line; peer.ReadLine(line);) {
      const std::string verb = line.substr(0, 4);
      if (verb == "DATA") {
        peer.Write("354 go ahead\r\n");
        // Swallows the message up to the line with a lone dot. ReadLine failing ends the loop too,
        // so a lost connection does not hang the relay.
        while (peer.ReadLine(line) && line != ".") {
        }
        atEnd(peer);
        return;
      }
      // Only the first four letters are compared, enough to tell these commands apart. Others get
      // 502.
      peer.Write(verb == "EHLO" || verb == "HELO" || verb == "MAIL" || verb == "RCPT" ? "250 OK\r\n" : "502 no\r\n");
    }
  };
}

// Fixture for tests that talk to a relay; it holds the temporary root for the length of one test.
class MailSmtpTest : public ::testing::Test {
 protected:
  // Adds the test CA to the trusted ones, so that certificates it issued can pass the check in the
  // STARTTLS tests.
  void SetUp() override {
    registry::RegKey net;
    ASSERT_EQ(net.Create(registry::Hive::kLocalMachine, net::kNetworkKey), ERROR_SUCCESS);
    ASSERT_EQ(net.SetString(net::kExtraCaFileValue, GetTestCertificates().ca_file), ERROR_SUCCESS);
  }

  // Points the relay settings at `port` on `host`, with the given STARTTLS policy.
  void SetRelay(const std::string& host, uint16_t port, StartTls tls = StartTls::kWhenOffered, bool verify = true) {
    registry::RegKey key;
    ASSERT_EQ(key.Create(registry::Hive::kLocalMachine, kMailKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("RelayHost", host), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDword("RelayPort", port), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDword("StartTLS", static_cast<uint32_t>(tls)), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDword("VerifyCertificate", verify ? 1 : 0), ERROR_SUCCESS);
  }

  // A one-page mail as the SMTP engine sends it.
  static void Fill(MailMessage& m, const std::string& to) {
    m.SetFromAddress("helpdesk@example.org");
    m.SetReplyTo("helpdesk@example.org");
    m.SetSubject("");
    // The line with a lone dot would end the data early if it were sent unescaped, and the 0xE9
    // byte forces the UTF-8, quoted-printable form.
    m.SetBody("Server DB1 down.\n.\nCaf\xe9");
    ASSERT_EQ(m.AddRecipient("", to), 0);
  }

  testing::TempRoot root;
};

TEST_F(MailSmtpTest, DeliversWithTheRightEnvelopeAndHeaders) {
  SmtpTestServer server;
  ASSERT_TRUE(server.started());
  SetRelay("127.0.0.1", server.port());
  MailMessage m;
  Fill(m, "5551234@pager.example.com");
  m.SetFromName("Help Desk");
  ASSERT_EQ(m.Send(), 0) << m.LastErrorText();

  const std::vector<ReceivedMail> got = server.Received();
  ASSERT_EQ(got.size(), 1u);
  const ReceivedMail& mail = got[0];
  EXPECT_EQ(mail.mail_from, "helpdesk@example.org");
  // The envelope carries the bare address; libcurl was given it in angle brackets.
  EXPECT_EQ(mail.rcpt_tos, std::vector<std::string>{"5551234@pager.example.com"});
  EXPECT_FALSE(mail.tls);
  EXPECT_EQ(mail.Header("From"), "\"Help Desk\" <helpdesk@example.org>");
  EXPECT_EQ(mail.Header("To"), "5551234@pager.example.com");
  EXPECT_EQ(mail.Header("Reply-To"), "helpdesk@example.org");
  EXPECT_EQ(mail.Header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_FALSE(mail.Header("Date").empty());
  EXPECT_FALSE(mail.Header("Message-ID").empty());
  // The closing CR LF is not in the text that was set; BuildMessage adds it.
  EXPECT_EQ(mail.Body(), "Server DB1 down.\r\n.\r\nCaf=C3=A9\r\n") << "the lone dot survives the transfer";
}

TEST_F(MailSmtpTest, ReportsRefusalAndUnreachableRelay) {
  SmtpTestServer::Options options;
  options.refuse = {"nobody@pager.example.com"};
  SmtpTestServer server(options);
  ASSERT_TRUE(server.started());
  SetRelay("127.0.0.1", server.port());
  MailMessage refused;
  Fill(refused, "nobody@pager.example.com");
  // The relay's own reply code comes back as the result, not a code made from libcurl's error.
  EXPECT_EQ(refused.Send(), 550);
  EXPECT_FALSE(refused.LastErrorText().empty());
  EXPECT_TRUE(server.Received().empty());

  // Nothing is expected to listen on a port just picked as free, so the connection is refused.
  SetRelay("127.0.0.1", testing::PickFreePort());
  MailMessage unreachable;
  Fill(unreachable, "5551234@pager.example.com");
  EXPECT_EQ(unreachable.Send(), static_cast<int32_t>(net::WSAECONNREFUSED));

  // The setting points at a working relay again, so a refused connection below can only come from
  // the server named on the message.
  SetRelay("127.0.0.1", server.port());
  MailMessage named;  // a server named on the message wins over the setting
  named.SetServer("127.0.0.1:" + std::to_string(testing::PickFreePort()));
  Fill(named, "5551234@pager.example.com");
  EXPECT_EQ(named.Send(), static_cast<int32_t>(net::WSAECONNREFUSED));
  // This text splits cleanly into "bad host" and 25; it is the host name check in Send that
  // refuses the blank.
  named.SetServer("bad host:25");
  EXPECT_EQ(named.Send(), static_cast<int32_t>(net::WSAHOST_NOT_FOUND));
}

// A stop (the sending thread's cancel event) while the relay holds its answer to the end of the data cuts
// the send short, as a time-out, instead of waiting for the relay; a stop that comes just after the relay
// accepted leaves the mail sent.
TEST_F(MailSmtpTest, AStopCutsAHeldAnswerShortButNotAnAcceptedMail) {
  SmtpTestServer::Options options;
  // The relay takes the whole message for this recipient and then holds back its answer, which
  // leaves Send waiting after the data.
  options.hold = {"5551234@pager.example.com"};
  options.hold_seconds = 10;
  SmtpTestServer holding(options);
  ASSERT_TRUE(holding.started());
  SetRelay("127.0.0.1", holding.port());
  sync::Event stop;
  // The stop comes while the send waits for the answer.
  std::thread stopper([&] {
    // Waits until the relay has all the data. By then message bytes have gone out, so the progress
    // callback no longer aborts and the transfer cut has to end the wait.
    testing::WaitUntil(30000, [&] { return holding.DataHeld() > 0; });
    stop.Set();
  });
  {
    // Ties the event to this thread, the one that calls Send. The inner block ends the scope
    // before the second half sets up its own.
    const sync::CancelScope scope(&stop);
    MailMessage m;
    Fill(m, "5551234@pager.example.com");
    EXPECT_EQ(m.Send(), static_cast<int32_t>(net::WSAETIMEDOUT)) << m.LastErrorText();
  }
  // The stopper uses `stop` and `holding` by reference and must be finished before they go.
  stopper.join();
  EXPECT_TRUE(holding.Received().empty()) << "the send waited for the relay's answer";

  sync::Event late;
  // The answer is written before the event is set, so the acceptance is already on its way when
  // the stop arrives. `late` is declared first because the relay's handler refers to it.
  LoopbackServer accepting(RelayUntilDataEnd([&](PeerConnection& peer) {
    peer.Write("250 accepted\r\n");
    late.Set();
    peer.WaitForClient(5000);
  }));
  SetRelay("127.0.0.1", accepting.port());
  const sync::CancelScope scope(&late);
  MailMessage m;
  Fill(m, "5551234@pager.example.com");
  EXPECT_EQ(m.Send(), 0) << "accepted, then stopped: " << m.LastErrorText();
}

TEST_F(MailSmtpTest, UsesStartTlsAsConfigured) {
  const auto& certs = GetTestCertificates();
  SmtpTestServer::Options good;
  good.starttls = certs.server;
  SmtpTestServer tls_server(good);
  SmtpTestServer::Options odd;
  odd.starttls = certs.wrong_host;
  SmtpTestServer wrong_name_server(odd);
  SmtpTestServer plain_server;
  ASSERT_TRUE(tls_server.started() && wrong_name_server.started() && plain_server.started());

  struct Case {
    const char* label;
    SmtpTestServer* server;
    StartTls policy;
    bool verify;
    int32_t want;
    bool tls;
  };
  // A row that expects a failure also expects no mail at the relay, so its `tls` value is not
  // looked at. The wrong-host certificate appears twice: refused with checks on, and accepted with
  // them off, where the mail still goes over TLS.
  const Case cases[] = {
      {"offered and used", &tls_server, StartTls::kWhenOffered, true, 0, true},
      {"switched off", &tls_server, StartTls::kNever, true, 0, false},
      {"not offered, not required", &plain_server, StartTls::kWhenOffered, true, 0, false},
      {"not offered but required", &plain_server, StartTls::kRequired, true, kErrorStartTlsUnavailable, false},
      {"certificate for another host", &wrong_name_server, StartTls::kWhenOffered, true,
       static_cast<int32_t>(net::CERT_E_CN_NO_MATCH), false},
      {"checks switched off", &wrong_name_server, StartTls::kWhenOffered, false, 0, true},
  };
  for (const Case& c : cases) {
    SetRelay("localhost", c.server->port(), c.policy, c.verify);
    // Servers are shared between rows, so a row counts only the mails added since it began.
    const size_t before = c.server->Received().size();
    MailMessage m;
    Fill(m, "5551234@pager.example.com");
    EXPECT_EQ(m.Send(), c.want) << c.label << ": " << m.LastErrorText();
    const auto got = c.server->Received();
    ASSERT_EQ(got.size(), before + (c.want == 0 ? 1 : 0)) << c.label;
    if (c.want == 0) {
      EXPECT_EQ(got.back().tls, c.tls) << c.label;
    }
  }
}

TEST_F(MailSmtpTest, WritesTheProtocolLogWhenAsked) {
  SmtpTestServer server;
  ASSERT_TRUE(server.started());
  SetRelay("127.0.0.1", server.port());
  const std::string log = (root.path() / "QVSMTP.log").string();
  // Two sends to the same path show that the second adds to the log of the first.
  for (int i = 0; i < 2; ++i) {
    MailMessage m;
    Fill(m, "5551234@pager.example.com");
    m.SetLogFile(log);
    ASSERT_EQ(m.Send(), 0) << m.LastErrorText();
  }
  std::string text;
  ASSERT_TRUE(base::ReadWholeFile(log, text));
  // The MAIL FROM entry is matched without its line end, because libcurl may add parameters such
  // as SIZE after the address. "bytes)" is the end of the size line that ProtocolLog::Finish
  // writes in place of the message.
  for (const char* want : {"> MAIL FROM:<helpdesk@example.org>", "> RCPT TO:<5551234@pager.example.com>\r\n",
                           "< 250 2.0.0 Message accepted\r\n", "> DATA\r\n", "bytes)\r\n"}) {
    EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
  }
  EXPECT_LT(text.find("> DATA"), text.find("* Sent\r\n"));
  EXPECT_EQ(text.find("Server DB1 down"), std::string::npos) << "the message text stays out of the log";
  size_t sends = 0;
  // Starts each search one past the last hit, so every result line is counted once.
  for (size_t at = text.find("* Sent"); at != std::string::npos; at = text.find("* Sent", at + 1)) ++sends;
  EXPECT_EQ(sends, 2u) << "appended, not replaced";

  const std::string other = (root.path() / "none.log").string();
  // No log file is set here, so Finish returns before it appends anything.
  MailMessage quiet;
  Fill(quiet, "5551234@pager.example.com");
  ASSERT_EQ(quiet.Send(), 0);
  EXPECT_FALSE(std::filesystem::exists(other));
}

}  // namespace
}  // namespace qvnx::mail
