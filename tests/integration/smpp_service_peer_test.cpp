// The standalone connector "QuorvaneSV" delivering over SMPP to a real SMSC (the npm `smpp` server of
// tests/peers) on loopback: messages submitted through qvnx-rpc reach the SMSC as submit_sm with the
// caller's addresses, numbers and text and end as SENT in the result log; a provider that refuses the
// bind writes its event and its pages go on to the device's next access entry; a throttled submit is
// sent again after the back-off; at the stop the engine unbinds both connections and the service ends
// cleanly.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/strings.h"
#include "tests/support/program_runner.h"
#include "tests/support/smsc_simulator.h"
#include "tests/support/temp_root.h"
#include "tests/support/text_lines.h"

namespace {

using qvnx::testing::LineWith;
using qvnx::testing::ReadText;
using Json = qvnx::testing::SmscSimulator::Json;
using qvnx::testing::BackgroundProgram;
using qvnx::testing::ProgramResult;
using qvnx::testing::RunProgram;
using qvnx::testing::SmscSimulator;
using qvnx::testing::WaitUntil;

const std::string kGateway = QVNX_PROGRAM_QVNXGATEWAY;
const std::string kRpc = QVNX_PROGRAM_QVNX_RPC;

// The event ids (fifth tab-separated field) of the Application event log lines from `source`.
std::vector<std::string> EventIds(const qvnx::testing::TempRoot& root, const std::string& source) {
  std::vector<std::string> ids;
  std::istringstream lines(ReadText(root.path() / "eventlog" / "Application.log"));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    if (f.size() >= 6 && f[1] == source) ids.push_back(f[4]);
  }
  return ids;
}

bool Has(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST(SmppService, PagesReachTheSmscFallBackPastARefusedBindAndTheStopUnbinds) {
  qvnx::testing::TempRoot root;
  SmscSimulator smsc;     // the provider that works
  SmscSimulator refuser;  // the provider whose bind fails: wrong password
  ASSERT_TRUE(smsc.ok()) << smsc.error();
  ASSERT_TRUE(refuser.ok()) << refuser.error();
  ASSERT_TRUE(refuser.Command({{"op", "bind_status"}, {"command", "*"}, {"status", 0x0E}})) << refuser.error();

  ::setenv("QVNX_START_DELAY_MS", "0", 1);
  ASSERT_EQ(RunProgram(kGateway, {"RegSVService"}).exit_code, 0);
  BackgroundProgram gateway(kGateway, {"NOTSERV", "QuorvaneSV"});
  ::unsetenv("QVNX_START_DELAY_MS");
  ASSERT_TRUE(gateway.started());
  ASSERT_TRUE(WaitUntil(30000, [&] { return Has(EventIds(root, "QuorvaneSV"), "1034"); }));

  const std::string good = std::to_string(smsc.port());
  const std::string bad = std::to_string(refuser.port());
  // The entry SendSMPP builds from its arguments; the fallback device below names the same entry, so
  // the engine the dispatcher keeps for it serves both messages.
  const std::string goodEntry = "SMPP:127.0.0.1:" + good + ":qvnx:secret:VMA:5551";
  const std::string badEntry = "SMPP:127.0.0.1:" + bad + ":qvnx:Xq7badpw:VMA:5551";
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::string recipient;
    std::string pin;
    std::string text;
    std::vector<int> statuses;  // the SMSC's answers to this message's submit_sm, then 0
  } cases[] = {
      {"IMessaging SendSMPP",
       {"IMessaging", "SendSMPP", "me", "pager-one", "127.0.0.1", good, "qvnx", "secret", "VMA", "5551", "160",
        "5551234", "Hello over SMPP"},
       "pager-one", "5551234", "Hello over SMPP", {}},
      {"IClient SendMessage, refused bind first",
       {"IClient", "SendMessage", "me", "pager-two", "A/" + badEntry + ";" + goodEntry + "/5550042///160/0/0/ffffff/ffffff",
        "After the fallback"},
       "pager-two", "5550042", "After the fallback", {}},
      {"throttled: backs off, then sent",
       {"IMessaging", "SendSMPP", "me", "pager-three", "127.0.0.1", good, "qvnx", "secret", "VMA", "5551", "160",
        "5550099", "Slowly now"},
       "pager-three", "5550099", "Slowly now", {0x58}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(smsc.Command({{"op", "submit_status"}, {"statuses", c.statuses}})) << smsc.error();
    ProgramResult sent = RunProgram(kRpc, c.args);
    ASSERT_EQ(sent.exit_code, 0) << sent.output;

    std::optional<Json> submit;
    for (size_t n = 0; n <= c.statuses.size(); ++n) {
      submit = smsc.TakePdu("submit_sm", 0, 60000);
      ASSERT_TRUE(submit) << "submit_sm " << n + 1 << " did not reach the SMSC";
    }
    const Json& f = (*submit)["fields"];
    EXPECT_EQ(f.value("destination_addr", ""), c.pin);
    EXPECT_EQ(f.value("source_addr", ""), "5551");
    for (const char* number : {"source_addr_ton", "source_addr_npi", "dest_addr_ton", "dest_addr_npi"}) {
      EXPECT_EQ(f.value(number, -1), 1) << number;
    }
    EXPECT_NE(f.value("short_message_hex", "").find(qvnx::base::HexEncode(c.text)), std::string::npos) << f.dump();

    std::string line;
    ASSERT_TRUE(WaitUntil(30000, [&] {
      line = LineWith(ReadText(root.path() / "program" / "QVSV.log"), c.recipient);
      return !line.empty();
    })) << ReadText(root.path() / "program" / "QVSV.log");
    EXPECT_NE(line.find("SENT,\"SMPP:127.0.0.1:" + good + ":qvnx::VMA:5551\""), std::string::npos)
        << "sent through the working provider, password not shown: " << line;
  }

  // One engine for the working entry: bound once on each connection, whatever the messages.
  auto tx = smsc.TakePdu("bind_transmitter", 0, 1000);
  ASSERT_TRUE(tx);
  EXPECT_EQ((*tx)["fields"].value("system_type", ""), "VMA");
  EXPECT_EQ((*tx)["fields"].value("interface_version", 0), 0x33);
  EXPECT_TRUE(smsc.TakePdu("bind_receiver", 0, 1000));
  EXPECT_FALSE(smsc.TakePdu("bind_transmitter", 0, 300));
  // The refusing provider: one bind, never tried again, its event written, no page submitted.
  EXPECT_TRUE(refuser.TakePdu("bind_transmitter", 0, 1000));
  EXPECT_FALSE(refuser.TakePdu("bind_transmitter", 0, 300));
  EXPECT_FALSE(refuser.TakePdu("submit_sm", 0, 300));
  const std::vector<std::string> ids = EventIds(root, "QuorvaneSV");
  EXPECT_TRUE(Has(ids, "4010")) << "invalid system password";
  EXPECT_TRUE(Has(ids, "4013")) << "the page found the refusing provider not bound";
  EXPECT_EQ(ReadText(root.path() / "eventlog" / "Application.log").find("Xq7badpw"), std::string::npos)
      << "the password never reaches the event log";

  gateway.Signal(SIGINT);
  ProgramResult stopped;
  ASSERT_TRUE(gateway.Wait(90000, stopped));
  EXPECT_EQ(stopped.exit_code, 0) << stopped.output;
  for (int n = 0; n < 2; ++n) EXPECT_TRUE(smsc.TakePdu("unbind", 0, 5000)) << "both connections unbound";
  for (int n = 0; n < 2; ++n) {
    EXPECT_TRUE(smsc.Take([](const Json& e) { return e.value("ev", "") == "close"; }, 5000));
  }
  EXPECT_TRUE(Has(EventIds(root, "QuorvaneSV"), "1036")) << "stopped successfully";
}

}  // namespace
