// The Exchange connector program ("QuorvaneEX" in console mode) against a real slapd, an SMTP relay and
// a two-way SNPP peer on loopback, over several runs as a person runs it: an envelope is paged once
// however often the connector starts again, SMTP pages go out from the Exchange sender's own SMTP
// address, the mails of a two-way device carry none of its provider login, and a message file that
// cannot be read leaves MTS-OUT with one event.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/registry/registry.h"
#include "tests/support/exchange_connector.h"
#include "tests/support/smtp_test_server.h"
#include "tests/support/snpp_test_server.h"

namespace {

namespace fs = std::filesystem;
namespace ex = qvnx::testing::exchange;
using ex::kMta;
using ex::kRecipients;
using qvnx::registry::Hive;
using qvnx::registry::RegKey;
using qvnx::testing::BackgroundProgram;
using qvnx::testing::ProgramResult;
using qvnx::testing::RunProgram;
using qvnx::testing::SmtpTestServer;
using qvnx::testing::SnppTestServer;
using qvnx::testing::StartDelay;
using qvnx::testing::WaitUntil;

size_t Count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

bool MtsOutEmpty() { return RunProgram(kMta, {"list", "mts-out"}).output.empty(); }

// Every file of the gateway store, whatever its folder, as one text.
std::string WholeStore() {
  std::string all;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(ex::Root() / "mapi")) {
    std::string text;
    if (e.is_regular_file() && qvnx::base::ReadWholeFile(e.path(), text)) all += e.path().string() + ":\n" + text;
  }
  return all;
}

// Where under the root, but in the programs installed there, `secret` is written: "path: text around it"
// for each file that holds it.
std::string FilesHolding(const std::string& secret) {
  std::string found;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(ex::Root())) {
    if (!e.is_regular_file() || (e.status().permissions() & fs::perms::owner_exec) != fs::perms::none) continue;
    const std::string text = qvnx::testing::ReadText(e.path());
    const size_t at = text.find(secret);
    if (at != std::string::npos) {
      found += e.path().string() + ": " + text.substr(at - std::min<size_t>(at, 200), 400) + "\n";
    }
  }
  return found;
}

class ExchangeOnce : public ex::ConnectorFixture {
 protected:
  void SetUp() override {
    ConnectorFixture::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    const std::string device = "A/SMTP:%p@sms.example/5550004///80/0/0/ffffff/ffffff";
    ASSERT_TRUE(slapd().AddLdif(ex::DeviceContactLdif("SMS Four", "sms4", device), &error)) << error;
    ASSERT_TRUE(relay_.started());
    RegKey mail;
    ASSERT_EQ(mail.Create(Hive::kLocalMachine, "SOFTWARE\\Quorvane\\Mail"), 0u);
    ASSERT_EQ(mail.SetString("RelayHost", "127.0.0.1"), 0u);
    ASSERT_EQ(mail.SetDword("RelayPort", relay_.port()), 0u);
  }

  // The pages the relay took whose text holds `text`.
  std::vector<qvnx::testing::ReceivedMail> Pages(const std::string& text) const {
    std::vector<qvnx::testing::ReceivedMail> pages;
    for (const auto& m : relay_.Received()) {
      if (m.Body().find(text) != std::string::npos) pages.push_back(m);
    }
    return pages;
  }

  // A run of the connector in which the page "`subject`" from Alice Admin reaches SMS Four and MTS-OUT is
  // left empty: everything before it in MTS-OUT has been dealt with.
  void RunWithPage(const std::string& subject) {
    ex::RunConnectorUntil([&] { ex::Drop(ex::PageEnvelope("SMS Four", "sms4", subject)); },
                          [&] { return Pages(subject).size() == 1 && MtsOutEmpty(); });
  }

  SmtpTestServer relay_;
};

TEST_F(ExchangeOnce, AnEnvelopeWithoutASenderIsPagedOnceAcrossRestartsAndPagesComeFromTheSendersAddress) {
  ex::RunConnectorUntil(
      [] {
        ex::Drop("[envelope]\n[recipient]\nname = SMS Four\naddress = EX:" + kRecipients +
                 "sms4\nPR_RESPONSIBILITY = yes\nPR_ORIGINATOR_DELIVERY_REPORT_REQUESTED = yes\n"
                 "[content]\nsubject = NoSender\nbody = Server down\n");
      },
      [&] { return Pages("NO MESSAGE CONTENT").size() == 1 && MtsOutEmpty(); });
  for (const char* restart : {"Restart 1", "Restart 2", "Restart 3"}) RunWithPage(restart);

  EXPECT_EQ(Pages("NO MESSAGE CONTENT").size(), 1u);
  EXPECT_EQ(Count(ex::EventLog(), "could not be written"), 0u) << ex::EventLog();
  // The pages of Alice Admin, an Exchange sender, go out from her primary SMTP address.
  const auto fromAlice = Pages("Restart");
  ASSERT_EQ(fromAlice.size(), 3u);
  for (const auto& page : fromAlice) EXPECT_EQ(page.mail_from, "alice@quorvane.test") << page.data;
}

TEST_F(ExchangeOnce, AMessageFileThatCannotBeReadLeavesMtsOutWithOneEvent) {
  const std::string id = "00000000000000000000000000000bad";
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(ex::Root() / "mapi" / "store" / "mts-out" / (id + ".msg"), "garbage\n"));
  RunWithPage("After the garbage 1");
  RunWithPage("After the garbage 2");  // a later start finds it no more
  EXPECT_EQ(Count(ex::EventLog(), "Unable to read message " + id + " of MTS-OUT"), 1u) << ex::EventLog();
  EXPECT_TRUE(fs::exists(ex::Root() / "mapi" / "store" / "unreadable" / (id + ".msg")));
}

TEST_F(ExchangeOnce, TheMailsOfATwoWayDeviceCarryNoSecretOfItsProvider) {
  SnppTestServer peer;
  peer.Script("SEND", {"960 77 88 OK, Message Queued for Delivery"});
  peer.Script("MSTA", {"889 77 88 See you at noon"});
  const std::string password = "S3cretPW";
  // The provider's login is in the device's access entry.
  const std::string device = "T/" + peer.PlainEntry() + ":user7:" + password + "/1234///80/0/0/ffffff/ffffff";
  std::string error;
  ASSERT_TRUE(slapd().AddLdif(ex::DeviceContactLdif("SMS Seven", "sms7", device), &error)) << error;
  // The device's reply comes with the claim check, about a minute after the page.
  ex::RunConnectorUntil([] { ex::Drop(ex::PageEnvelope("SMS Seven", "sms7", "Lunch?", "yes")); },
                        [] { return RunProgram(kMta, {"list", "submitted"}).output.find(
                                        "Reply from Text Message Device") != std::string::npos; },
                        180000);

  const std::vector<std::string> lines = peer.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "LOGI user7 " + password), lines.end()) << "the login was used";
  std::string reply;
  std::istringstream list(RunProgram(kMta, {"list", "submitted"}).output);
  for (std::string line; std::getline(list, line);) {
    if (line.find("Reply from Text Message Device") != std::string::npos) {
      reply = RunProgram(kMta, {"dump", "submitted/" + line.substr(0, line.find_first_of(" \t"))}).output;
    }
  }
  EXPECT_NE(reply.find(kRecipients + "sms7"), std::string::npos) << "from the device contact:\n" << reply;
  EXPECT_NE(reply.find(kRecipients + "alice"), std::string::npos) << "to the sender:\n" << reply;
  const std::string store = WholeStore();
  EXPECT_EQ(store.find(password), std::string::npos) << store;
}

// One-off recipients are named by their device address, and a sender's name may be one too: in any
// spelling (a kind in lower case, after a blank, an entry with no protocol word) every trace, event,
// log, work file and mail the connector writes under the root shows such a name without its secrets,
// the reply mail of a two-way device included.
TEST_F(ExchangeOnce, NamesThatAreAddressesLeaveNoSecretInAnyFileUnderTheRoot) {
  RegKey params;
  ASSERT_EQ(params.Create(Hive::kLocalMachine, ex::kParameters), 0u);
  ASSERT_EQ(params.SetDword("Debug", 0xFFFFFFFF), 0u);
  SnppTestServer peer;
  peer.Script("SEND", {"960 77 88 OK, Message Queued for Delivery"});
  peer.Script("MSTA", {"889 77 88 See you at noon"});
  // The secrets are in the names only: the devices' own addresses hold none of them.
  const std::vector<std::string> secrets = {"NameSecret1", "NameSecret2", "NameSecret3"};
  const std::string sender = "x/" + secrets[2] + ":5551234/1 <EX:" + kRecipients + "alice>";
  std::string envelope = "[envelope]\nsender = " + sender + "\n";
  for (const auto& [name, device] : std::vector<std::pair<std::string, std::string>>{
           {"PAGE:a/SMPP:h:1:usr:" + secrets[0] + "::/1", "A/SMTP:%p@sms.example/5550011///80/0/0/ffffff/ffffff"},
           {"\\t A/SNPP:h:444:0:1:u:" + secrets[1] + ":80/1",
            "T/" + peer.PlainEntry() + ":user7:pw7/1234///80/0/0/ffffff/ffffff"}}) {
    envelope += "[recipient]\nname = " + name + "\naddress = PAGE:" + device + "\nPR_RESPONSIBILITY = yes\n";
  }
  envelope += "[content]\nsubject = Names\nbody = Names\nsender = " + sender + "\n";
  ex::RunConnectorUntil(
      [&] {
        ex::Drop(envelope);
        fs::remove(ex::Root() / "envelope.txt");  // the description the test wrote
      },
      [&] {
        return Pages("Names").size() == 1 && MtsOutEmpty() &&
               RunProgram(kMta, {"list", "submitted"}).output.find("Reply from Text Message Device") !=
                   std::string::npos;
      },
      180000);

  EXPECT_NE(ex::EventLog().find("Expanded recipient"), std::string::npos) << "the traces are on";
  for (const std::string& secret : secrets) EXPECT_EQ(FilesHolding(secret), "") << secret;
}

}  // namespace
