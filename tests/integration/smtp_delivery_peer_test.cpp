// The standalone connector delivering to "SMTP:" devices through a real SMTP relay on loopback: a message
// submitted with qvnx-rpc becomes a mail with the device's address, sender and text, the result log says
// SENT, the protocol log is written when SMTP logging is on, and a recipient the relay refuses gives
// event 5000 and the call goes on with the device's next access entry.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "tests/integration/console_gateway.h"
#include "tests/integration/registry_tool.h"
#include "tests/support/program_runner.h"
#include "tests/support/smtp_test_server.h"
#include "tests/support/temp_root.h"
#include "tests/support/text_lines.h"

namespace {

using qvnx::testing::ConsoleGateway;
using qvnx::testing::LinesWith;
using qvnx::testing::ProgramResult;
using qvnx::testing::ReadText;
using qvnx::testing::ReceivedMail;
using qvnx::testing::RunProgram;
using qvnx::testing::SetRegistryValue;
using qvnx::testing::SmtpTestServer;
using qvnx::testing::StartDelay;
using qvnx::testing::WaitUntil;

// Runs one console gateway against a loopback SMTP relay that refuses a single address, then
// checks the same two messages from several sides. Registry values point the gateway at the relay
// before it starts, and qvnx-rpc submits the messages. Once both have a line in the result log,
// the test compares the relay's received mails, the result log, the event log and the SMTP
// protocol log with one table of expectations. The gateway is stopped last, and its exit code is
// checked too.
const std::string kRpc = QVNX_PROGRAM_QVNX_RPC;
const std::string kLogging = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\QuorvaneSV\\Configuration\\Logging";
const std::string kMail = "HKLM\\SOFTWARE\\Quorvane\\Mail";

TEST(StandaloneSmtpDelivery, MailsGoOutAndARefusedRecipientFallsBackToTheNextEntry) {
  qvnx::testing::TempRoot root;
  StartDelay delay("0");
  SmtpTestServer::Options options;
  // The relay refuses exactly this address. It is what the first access entry of pager2 becomes
  // once %p is replaced by the PIN 5550000, so only that entry fails.
  options.refuse = {"5550000@refused.example"};
  SmtpTestServer relay(options);
  ASSERT_TRUE(relay.started());

  ASSERT_TRUE(ConsoleGateway::Install());
  const std::filesystem::path smtpLogDir = root.path() / "smtplog";
  std::filesystem::create_directories(smtpLogDir);
  // The relay's port is known only once it runs, so it is created first and its port copied here.
  // These values are in place before the gateway is constructed below, so they are there from its
  // first read.
  SetRegistryValue(kMail, "RelayHost", "REG_SZ", "127.0.0.1");
  SetRegistryValue(kMail, "RelayPort", "REG_DWORD", std::to_string(relay.port()));
  // Registration leaves SMTPLogging at 0 and its directory at the program directory, so both are
  // set after Install. The separate directory is also where the protocol log is looked for at the
  // end.
  SetRegistryValue(kLogging, "SMTPLogging", "REG_DWORD", "1");
  SetRegistryValue(kLogging, "SMTPLoggingDirectory", "REG_SZ", smtpLogDir.string());

  ConsoleGateway gateway;
  ASSERT_TRUE(gateway.WaitStarted()) << ConsoleGateway::EventLog();
  const std::filesystem::path events = root.path() / "eventlog" / "Application.log";

  struct Submitted {
    const char* sentTo;
    std::string device;
    const char* text;
    const char* wantRecipient;  // where the one mail of the message goes
    const char* wantEntry;      // the entry the result log names
  } submitted[] = {
      {"pager1", "A/SMTP:%p@pager.example.com/5551234///80/0/0/ffffff/ffffff", "Server DB1 is down",
       "5551234@pager.example.com", "SMTP:%p@pager.example.com"},
      {"pager2", "A/SMTP:%p@refused.example;SMTP:%p@backup.example.com/5550000///80/0/0/ffffff/ffffff",
       "Disk full on FS2", "5550000@backup.example.com", "SMTP:%p@backup.example.com"},
  };
  for (const Submitted& s : submitted) {
    ProgramResult sent = RunProgram(kRpc, {"IClient", "SendMessage", "ops@example.org", s.sentTo, s.device, s.text});
    ASSERT_EQ(sent.exit_code, 0) << sent.output;
  }

  const std::filesystem::path results = root.path() / "program" / "QVSV.log";
  // Waiting for both result lines comes before every check below, since submission returns before
  // delivery is known. The names are searched with their quotes, so that only a whole quoted field
  // matches.
  ASSERT_TRUE(WaitUntil(60000, [&] {
    const std::string text = ReadText(results);
    return !LinesWith(text, "\"pager1\"").empty() && !LinesWith(text, "\"pager2\"").empty();
  })) << ReadText(results) << ReadText(events);

  const std::vector<ReceivedMail> got = relay.Received();
  // Two messages must give exactly two mails: the refused attempt adds none, and the fallback does
  // not deliver twice.
  ASSERT_EQ(got.size(), std::size(submitted));
  const std::string resultLog = ReadText(results);
  for (const Submitted& s : submitted) {
    SCOPED_TRACE(s.sentTo);
    const ReceivedMail* mail = nullptr;
    for (const ReceivedMail& m : got) {
      // The whole recipient list is compared, so a mail that also went to a second address would
      // not match and mail would stay null.
      if (m.rcpt_tos == std::vector<std::string>{s.wantRecipient}) mail = &m;
    }
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->mail_from, "ops@example.org");
    EXPECT_EQ(mail->Header("From"), "ops@example.org");
    EXPECT_EQ(mail->Body(), std::string(s.text) + "\r\n");

    const std::vector<std::string> lines = LinesWith(resultLog, std::string("\"") + s.sentTo + "\"");
    // A message has one result line even when an entry failed first, so pager2 must not show a
    // separate line for its refused attempt.
    ASSERT_EQ(lines.size(), 1u) << resultLog;
    EXPECT_NE(lines[0].find(std::string("SENT,\"") + s.wantEntry + "\""), std::string::npos) << lines[0];
  }

  // The refused first entry of pager2: one event 5000 with the relay's reply 550 in hexadecimal.
  const std::vector<std::string> failures = LinesWith(ReadText(events), "\t5000\t");
  // 550 is 2*256 + 2*16 + 6, hence the 226 in the text. The PIN is 5550000, which ties the event
  // to pager2.
  ASSERT_EQ(failures.size(), 1u) << ReadText(events);
  EXPECT_NE(failures[0].find("Error sending message for PIN number 5550000 to SMTP server at 127.0.0.1:" +
                             std::to_string(relay.port()) + ".  Error code 226 was received."),
            std::string::npos)
      << failures[0];

  const std::string protocolLog = ReadText(smtpLogDir / "QVSMTP.log");
  // The refused recipient is expected here too: the protocol log records the attempt, though no
  // mail came of it.
  for (const char* line : {"RCPT TO:<5551234@pager.example.com>", "RCPT TO:<5550000@refused.example>",
                           "RCPT TO:<5550000@backup.example.com>"}) {
    EXPECT_NE(protocolLog.find(line), std::string::npos) << line << " missing from:\n" << protocolLog;
  }

  gateway.Signal(SIGINT);
  ProgramResult stopped;
  ASSERT_TRUE(gateway.Wait(60000, stopped));
  EXPECT_EQ(stopped.exit_code, 0) << stopped.output;
}

}  // namespace
