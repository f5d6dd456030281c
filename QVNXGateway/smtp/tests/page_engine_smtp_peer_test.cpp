// The SMTP engine against a real SMTP server on loopback (aiosmtpd).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/smtp/page_engine_smtp.h"
#include "platform/base/files.h"
#include "platform/base/win32_error.h"
#include "platform/eventlog/eventlog.h"
#include "platform/mail/mail.h"
#include "platform/mapi/mapi_types.h"
#include "platform/registry/registry.h"
#include "tests/support/loopback_server.h"
#include "tests/support/smtp_test_server.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::testing::ReceivedMail;
using qvnx::testing::SmtpTestServer;

constexpr const char* kTemplate = "%p@pager.example.com";

// Runs the engine against a live loopback server. Each test starts its own server and points the
// relay settings at it before any page is sent. The configuration and the address lookup are set
// through free functions, not on an engine, so they would carry over from one test to the next
// unless reset here.
class SmtpEnginePeerTest : public ::testing::Test {
 protected:
  void SetUp() override { SetConfigurationForTest(GatewayConfiguration{}); }
  void TearDown() override {
    SetConfigurationForTest(GatewayConfiguration{});
    // The lookups installed by the tests capture locals of the test body by reference, so they
    // must be gone before another test could call them.
    SetSmtpAddressLookup(nullptr);
  }

  // May be called again within a test: the failure test switches between the live server and a
  // closed port this way, before it builds each row's engine.
  static void SetRelayPort(uint16_t port) {
    qvnx::registry::RegKey key;
    ASSERT_EQ(key.Create(qvnx::registry::Hive::kLocalMachine, qvnx::mail::kMailKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("RelayHost", "127.0.0.1"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDword("RelayPort", port), ERROR_SUCCESS);
  }
  // Sets the fallback sender. A test that leaves this call out gets the default built from service
  // and host name.
  static void SetSenderAddress(const std::string& address) {
    qvnx::registry::RegKey key;
    ASSERT_EQ(key.Create(qvnx::registry::Hive::kLocalMachine, qvnx::mail::kMailKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("SenderAddress", address), ERROR_SUCCESS);
  }

  // One alphanumeric page from `from` / `senderAddress` to `pin`.
  static void QueueOne(CPageEngineSMTP& engine, const std::string& pin, const std::string& text,
                       PageStatusCell* status, const std::string& from = "ops@example.org",
                       const std::string& senderAddress = "") {
    // The page carries only a pointer to the status cell, and the result is written through it
    // during SendAlpha, so the caller's cell must outlive that call.
    QueuedPage page;
    page.MessageId = 1;
    page.Pin = pin;
    page.Text = text;
    page.Status = status;
    page.From = from;
    page.SenderAddress = senderAddress;
    page.SentTo = "Bob";
    page.Address = "A/SMTP:" + std::string(kTemplate);
    // 240 is the device's character maximum. The texts queued through this helper are far shorter,
    // so each call gives exactly one mail and the tests can match mails to pages by index.
    engine.QueueAlphaWithBreaks(std::move(page), PageLimits{240, 10});
  }

  qvnx::testing::TempRoot root_;
  qvnx::eventlog::MemoryEventSink events_;
};

// Follows one alphanumeric and one numeric page through queueing, splitting, addressing and
// sending. The first becomes three mails under the 20-character maximum, the second stays one, and
// all four must arrive in queue order.
TEST_F(SmtpEnginePeerTest, EveryPageIsOneMailToTheTemplateAddress) {
  SmtpTestServer server;
  ASSERT_TRUE(server.started());
  SetRelayPort(server.port());

  // Built as the engine factory builds it; the entry's maximum (20) wins over the device's (100).
  std::unique_ptr<PageEngine> engine =
      std::make_unique<CPageEngineSMTP>(std::string("SMTP:") + kTemplate + ":20", 5, nullptr);
  ASSERT_NE(engine, nullptr);
  PageStatusCell alphaStatus{kPagePending};
  // 999 is the last value before the counter wraps, so a single page shows both the number used
  // and the wrap to 1.
  int32_t counter = 999;
  int32_t pageNumber = -1;
  QueuedPage alpha;
  alpha.MessageId = 7;
  alpha.Pin = "J.Doe-7";  // an alphanumeric page keeps its PIN as it is
  alpha.Text = "Server DB1 is down since noon today\r\n";
  alpha.Status = &alphaStatus;
  alpha.Features = 1;
  alpha.Counter = &counter;
  alpha.PageCount = &pageNumber;
  alpha.From = "Help Desk";
  // Both closing brackets must go: the expected sender is the bare address, although the "[SMTP:"
  // form has one bracket too many here.
  alpha.SenderAddress = "[SMTP:helpdesk@example.org]]";
  engine->QueueAlphaWithBreaks(alpha, PageLimits{100, 10});

  PageStatusCell numericStatus{kPagePending};
  // The copy keeps the message id and the sender, which is why the fourth mail has the same From.
  // Status, Features and the two counter pointers are replaced below, so the numeric page neither
  // reports into the first page's cell nor takes a number from its counter.
  QueuedPage numeric = alpha;
  // A numeric page is reduced before sending: PIN "12-34" becomes 1234, and the text on the next
  // line keeps only its digits and the #, giving "5551212#9".
  numeric.Pin = "12-34";
  numeric.Text = "Call 555-1212 #9";
  numeric.Status = &numericStatus;
  numeric.Features = 0;
  numeric.Counter = nullptr;
  numeric.PageCount = nullptr;
  engine->QueueNumeric(numeric);

  // One call sends both kinds of page, the numeric one included.
  EXPECT_EQ(engine->SendAlpha(1), 1);
  // The three parts share this one cell, which must read as sent once the call returns.
  EXPECT_EQ(alphaStatus.load(), kPageSent);
  EXPECT_EQ(numericStatus.load(), kPageSent);
  EXPECT_EQ(counter, 1) << "past 999 the counter starts again at 1";
  // The page gets the counter's value from before the step, the same 999 that stands at the front
  // of the first mail.
  EXPECT_EQ(pageNumber, 999);
  EXPECT_TRUE(events_.WithId(5000).empty());

  // The splits follow from the maximum of 20. "999- Server DB1 ..." has 19 characters and "is"
  // would not fit any more; "is down since ..." has 17 and " noon" would make it 22. The last part
  // carries no dots, and only the first carries the page number.
  struct Want {
    const char* recipient;
    const char* body;
  } want[] = {
      {"J.Doe-7@pager.example.com", "999- Server DB1 ...\r\n"},
      {"J.Doe-7@pager.example.com", "is down since ...\r\n"},
      {"J.Doe-7@pager.example.com", "noon today\r\n"},
      {"1234@pager.example.com", "5551212#9\r\n"},
  };
  const std::vector<ReceivedMail> got = server.Received();
  // Must be an ASSERT, because the loop indexes the expected rows by the number of mails received.
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].rcpt_tos, std::vector<std::string>{want[i].recipient}) << i;
    // This is the envelope sender from MAIL FROM; the checks after it cover the message headers,
    // which the engine writes separately.
    EXPECT_EQ(got[i].mail_from, "helpdesk@example.org") << i;
    EXPECT_EQ(got[i].Header("From"), "helpdesk@example.org") << i;
    EXPECT_EQ(got[i].Header("Reply-To"), "helpdesk@example.org") << i;
    EXPECT_EQ(got[i].Header("To"), want[i].recipient) << i;
    EXPECT_EQ(got[i].Body(), want[i].body) << i;
  }
}

// A sender that is an address goes out as it is; any other (a name, nothing found) goes out as the
// SenderAddress setting with the sender's name as display name, so every mail has a real sender.
TEST_F(SmtpEnginePeerTest, SenderAddressRules) {
  // Every row sends one page over the same server, and the mails are compared afterwards by
  // position. The envelope sender and the From header are checked apart because only the header
  // can carry a display name.
  SmtpTestServer server;
  ASSERT_TRUE(server.started());
  SetRelayPort(server.port());
  SetSenderAddress("pager-gateway@example.org");
  // Ann has a full address, while Local is found but has no domain and so cannot serve as a
  // sender.
  const std::map<std::string, std::string> directory = {{"/o=Org/cn=Ann", "ann@example.org"},
                                                        {"/o=Org/cn=Local", "postmaster"}};
  // Returns S_OK even for an unknown name and leaves the address as it was, so the engine has to
  // judge the address itself and cannot rely on the result code alone.
  SetSmtpAddressLookup([&](const std::string& name, std::string& address) {
    auto it = directory.find(name);
    if (it != directory.end()) address = it->second;
    return S_OK;
  });

  constexpr const char* kSetting = "pager-gateway@example.org";
  struct Row {
    const char* label;
    const char* from;
    const char* senderAddress;
    const char* wantSender;
    const char* wantFrom;  // the From header
  } rows[] = {
      {"[SMTP: form, trailing brackets dropped", "Help Desk", "[SMTP:helpdesk@example.org]]", "helpdesk@example.org",
       "helpdesk@example.org"},
      {"[SMTP: is case-sensitive: looked up", "Help Desk", "[smtp:x@example.org]", kSetting,
       "\"Help Desk\" <pager-gateway@example.org>"},
      {"looked up in the directory", "Help Desk", "/o=Org/cn=Ann", "ann@example.org", "ann@example.org"},
      {"not in the directory", "Help Desk", "/o=Org/cn=Nobody", kSetting,
       "\"Help Desk\" <pager-gateway@example.org>"},
      {"found, but no domain", "Local Admin", "/o=Org/cn=Local", kSetting,
       "\"Local Admin\" <pager-gateway@example.org>"},
      {"no sender address: the sender name", "ops@example.org", "", "ops@example.org", "ops@example.org"},
      {"a name that is no address", "Help Desk", "", kSetting, "\"Help Desk\" <pager-gateway@example.org>"},
      {"a word that is no address", "me", "", kSetting, "\"me\" <pager-gateway@example.org>"},
      {"a name that is a device address: masked", "PAGE:a/SNPP:h:444:0:1:u:PW:80/1", "", kSetting,
       "\"PAGE:/SNPP:h:444:0:1:u::80/\" <pager-gateway@example.org>"},
      {"no name at all", "", "", kSetting, kSetting},
      {"line breaks in the address", "x", "[SMTP:a@b.example>\r\nRCPT TO:<evil@example.org]", kSetting,
       "\"x\" <pager-gateway@example.org>"},
  };
  for (const Row& row : rows) {
    // A fresh engine for each row keeps anything an engine remembers about one sender out of the
    // next row.
    CPageEngineSMTP engine(std::string("SMTP:") + kTemplate, 5, nullptr);
    PageStatusCell status{kPagePending};
    // The label doubles as the page text.
    QueueOne(engine, "5551234", row.label, &status, row.from, row.senderAddress);
    EXPECT_EQ(engine.SendAlpha(0), 1) << row.label;
    EXPECT_EQ(status.load(), kPageSent) << row.label;
  }
  const std::vector<ReceivedMail> got = server.Received();
  ASSERT_EQ(got.size(), std::size(rows));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].mail_from, rows[i].wantSender) << rows[i].label;
    EXPECT_EQ(got[i].Header("From"), rows[i].wantFrom) << rows[i].label;
    // Exactly one recipient is expected in each row. For the row with line breaks this shows that
    // the text after them did not become a RCPT command.
    EXPECT_EQ(got[i].rcpt_tos, std::vector<std::string>{"5551234@pager.example.com"}) << rows[i].label;
  }
  // Falling back to the SenderAddress setting is not a failure, so no row may leave an event 5000.
  EXPECT_TRUE(events_.WithId(5000).empty());
}

// The pages of one call ask the directory once per sender; a lookup the directory failed is asked again
// by the sender's next page.
TEST_F(SmtpEnginePeerTest, OneLookupPerSenderInACall) {
  SmtpTestServer server;
  ASSERT_TRUE(server.started());
  SetRelayPort(server.port());
  SetSenderAddress("pager-gateway@example.org");
  std::map<std::string, int> asked;
  // Gives three outcomes: an address for Ann, a definite "not found" for Nobody and a failure for
  // Down. The first two are answers worth keeping for the call; a failure says nothing about the
  // sender, so it may not be kept.
  SetSmtpAddressLookup([&](const std::string& name, std::string& address) {
    ++asked[name];
    if (name == "/o=Org/cn=Down") return E_FAIL;
    if (name == "/o=Org/cn=Ann") address = "ann@example.org";
    return name == "/o=Org/cn=Nobody" ? qvnx::mapi::MAPI_E_NOT_FOUND : S_OK;
  });
  // The senders are interleaved, so remembering just the previous page's sender would not be
  // enough to reach the expected counts.
  const std::vector<std::string> senders = {"/o=Org/cn=Ann", "/o=Org/cn=Down", "/o=Org/cn=Nobody", "/o=Org/cn=Ann",
                                            "/o=Org/cn=Down", "/o=Org/cn=Nobody", "/o=Org/cn=Ann"};
  CPageEngineSMTP engine(std::string("SMTP:") + kTemplate, 5, nullptr);
  // Sized once and not grown later, because the queued pages hold pointers to its elements.
  std::vector<PageStatusCell> status(senders.size());
  for (size_t i = 0; i < senders.size(); ++i) {
    status[i] = kPagePending;
    QueueOne(engine, "555123" + std::to_string(i), "Page " + std::to_string(i), &status[i], "Help Desk", senders[i]);
  }
  // All seven pages go in one call, since one call is the span over which lookups are shared.
  EXPECT_EQ(engine.SendAlpha(0), 1);
  // Four lookups for seven pages: Ann's three pages ask once, Nobody's two ask once, and Down's
  // two ask once each.
  EXPECT_EQ(asked, (std::map<std::string, int>{{"/o=Org/cn=Ann", 1}, {"/o=Org/cn=Down", 2}, {"/o=Org/cn=Nobody", 1}}));
  const std::vector<ReceivedMail> got = server.Received();
  ASSERT_EQ(got.size(), senders.size());
  // A failed lookup and a missing entry end alike: the page still goes out, with the setting as
  // its sender.
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i].mail_from, senders[i] == "/o=Org/cn=Ann" ? "ann@example.org" : "pager-gateway@example.org") << i;
}

// Without the setting the sender is the service name at the host name.
TEST_F(SmtpEnginePeerTest, SenderAddressDefaultsToTheServiceAtTheHost) {
  SmtpTestServer server;
  ASSERT_TRUE(server.started());
  SetRelayPort(server.port());
  char host[256] = {};
  // One byte is held back so the zeroed buffer stays terminated even if the host name fills the
  // rest.
  ASSERT_EQ(::gethostname(host, sizeof(host) - 1), 0);
  CPageEngineSMTP engine(std::string("SMTP:") + kTemplate, 5, nullptr);
  PageStatusCell status{kPagePending};
  QueueOne(engine, "5551234", "From a name", &status, "Help Desk");
  engine.SendAlpha(0);
  EXPECT_EQ(status.load(), kPageSent);
  const std::vector<ReceivedMail> got = server.Received();
  ASSERT_EQ(got.size(), 1u);
  const std::string want = GetEventSourceName() + "@" + host;
  EXPECT_EQ(got[0].mail_from, want);
  EXPECT_EQ(got[0].Header("From"), "\"Help Desk\" <" + want + ">");
}

// Each row queues a page that must fail and then an ordinary one in the same call. The second
// shows whether the failure belonged to the page or to the relay: it arrives when the relay is up
// and fails too when it is down.
TEST_F(SmtpEnginePeerTest, FailedPageGivesEvent5000AndTheNextPageIsTried) {
  SmtpTestServer::Options options;
  options.refuse = {"refused@pager.example.com"};
  SmtpTestServer server(options);
  ASSERT_TRUE(server.started());
  const uint16_t closedPort = qvnx::testing::PickFreePort();

  // The event shows the code in lower-case hexadecimal without a prefix. SMTP reply 550 is 2*256 +
  // 2*16 + 6, hence "226"; the other two rows are system error codes written the same way.
  struct Row {
    const char* label;
    bool relayUp;
    const char* pin;
    const char* wantCode;  // %3 of event 5000
  } rows[] = {
      {"recipient refused by the relay", true, "refused", "226"},             // 550
      {"address refused before sending", true, "55\r\nRCPT TO:<x@y.example>", "57"},  // 87
      {"relay unreachable", false, "5551234", "274d"},                         // 10061
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // The sink and the server both live across rows. Events are cleared here, while mails
    // accumulate and are counted against `before`.
    events_.Clear();
    SetRelayPort(row.relayUp ? server.port() : closedPort);
    const size_t before = server.Received().size();
    CPageEngineSMTP engine(std::string("SMTP:") + kTemplate, 5, nullptr);
    PageStatusCell failed{kPagePending};
    PageStatusCell next{kPagePending};
    QueueOne(engine, row.pin, "first", &failed);
    QueueOne(engine, "5550000", "second", &next);
    EXPECT_EQ(engine.SendAlpha(1), 1);  // no retry: the call worker falls back to the next entry
    EXPECT_EQ(failed.load(), kPageFailed);
    EXPECT_EQ(next.load(), row.relayUp ? kPageSent : kPageFailed);

    const auto reported = events_.WithId(5000);
    // With the relay down both pages report, one event each. The checks below look at the first,
    // which belongs to the page queued first.
    ASSERT_EQ(reported.size(), row.relayUp ? 1u : 2u);
    EXPECT_EQ(reported[0].message_id, kEventSmtpSendFailed);
    const std::string relay = "127.0.0.1:" + std::to_string(row.relayUp ? server.port() : closedPort);
    EXPECT_EQ(reported[0].strings, (std::vector<std::string>{row.pin, relay, row.wantCode}));
    EXPECT_NE(reported[0].text.find("to SMTP server at " + relay + ".  Error code " +
                                    std::string(row.wantCode) + " was received."),
              std::string::npos)
        << reported[0].text;

    const std::vector<ReceivedMail> got = server.Received();
    // Must stop the row on a mismatch, since back() below needs at least one mail.
    ASSERT_EQ(got.size(), before + (row.relayUp ? 1 : 0));
    if (row.relayUp) {
      EXPECT_EQ(got.back().rcpt_tos, std::vector<std::string>{"5550000@pager.example.com"});
    }
  }
}

// Sends the same page with logging off and then on, and finally reads what the second pass wrote.
TEST_F(SmtpEnginePeerTest, ProtocolLogWrittenOnlyWhenAsked) {
  SmtpTestServer server;
  ASSERT_TRUE(server.started());
  SetRelayPort(server.port());
  const std::filesystem::path dir = root_.path() / "smtplog";
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "QVSMTP.log";

  // Off has to come first: once the second pass has created the file, its absence could no longer
  // be checked.
  for (bool logging : {false, true}) {
    SCOPED_TRACE(logging ? "logging on" : "logging off");
    GatewayConfiguration settings;
    settings.SMTPLogging = logging;
    settings.SMTPLoggingDirectory = dir.string();
    // Set before the engine is built, so the engine sees this pass's values whenever it reads
    // them.
    SetConfigurationForTest(settings);
    CPageEngineSMTP engine(std::string("SMTP:") + kTemplate, 5, nullptr);
    PageStatusCell status{kPagePending};
    QueueOne(engine, "5551234", "Logged page", &status);
    engine.SendAlpha(0);
    EXPECT_EQ(status.load(), kPageSent);
    ASSERT_EQ(std::filesystem::exists(file), logging);
  }
  // The log of the second pass must hold the envelope commands with their addresses.
  std::string log;
  ASSERT_TRUE(qvnx::base::ReadWholeFile(file, log));
  EXPECT_NE(log.find("RCPT TO:<5551234@pager.example.com>"), std::string::npos) << log;
  EXPECT_NE(log.find("MAIL FROM:<ops@example.org>"), std::string::npos) << log;
  EXPECT_EQ(log.find("Logged page"), std::string::npos) << "the message itself stays out of the log";
}

}  // namespace
