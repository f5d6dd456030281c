// A pool with a dead modem: the standalone connector has two modems, COM1 a pseudo-terminal whose modem
// never answers its init string (unplugged, or hung) and COM2 one that works (tests/support/modem_peer.h).
// The minutes COM1's initialisation takes must cost only the TAP call that got it: submissions, the
// other protocols' calls and the next TAP call go on meanwhile, and a stop ends it at once.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/integration/console_gateway.h"
#include "tests/integration/registry_tool.h"
#include "tests/support/modem_peer.h"
#include "tests/support/program_runner.h"
#include "tests/support/snpp_test_server.h"
#include "tests/support/temp_root.h"
#include "tests/support/text_lines.h"

namespace {

using qvnx::testing::BackgroundProgram;
using qvnx::testing::ConsoleGateway;
using qvnx::testing::LineWith;
using qvnx::testing::ModemPeer;
using qvnx::testing::ModemScript;
using qvnx::testing::ProgramResult;
using qvnx::testing::ReadText;
using qvnx::testing::SetRegistryValue;
using qvnx::testing::SnppTestServer;
using qvnx::testing::StartDelay;
using qvnx::testing::WaitUntil;

const std::string kRpc = QVNX_PROGRAM_QVNX_RPC;
const std::string kConfiguration = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\QuorvaneSV\\Configuration\\";

std::string Device(const std::string& accessEntry) { return "A/" + accessEntry + "/1234///80/0/0/ffffff/ffffff"; }

ModemScript Silent() {
  ModemScript script;
  script.default_reply = "";
  return script;
}

TEST(ModemPoolEndToEnd, ASilentModemHoldsUpNeitherTheOtherCallsNorTheStop) {
  qvnx::testing::TempRoot root;
  StartDelay delay("0");
  ModemPeer silent(Silent());
  ModemPeer answering;
  SnppTestServer snpp;

  ASSERT_TRUE(ConsoleGateway::Install());
  SetRegistryValue("HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM", silent.SlavePath(), "REG_SZ", "COM1");
  SetRegistryValue("HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM", answering.SlavePath(), "REG_SZ", "COM2");
  SetRegistryValue(kConfiguration + "Modems", "PortList", "REG_SZ", "COM1~COM2");
  SetRegistryValue(kConfiguration + "Modems", "InitStringList", "REG_SZ", "ATZ~ATZ");

  ConsoleGateway gateway;
  ASSERT_TRUE(gateway.WaitStarted()) << ConsoleGateway::EventLog();
  const std::filesystem::path events = root.path() / "eventlog" / "Application.log";
  const std::filesystem::path results = root.path() / "program" / "QVSV.log";
  auto resultOf = [&](const std::string& sentTo) { return LineWith(ReadText(results), sentTo); };
  // Each submission is run in the background: one that waits for the modem is seen as not returning.
  auto submit = [&](const std::string& sentTo, const std::string& device) {
    BackgroundProgram client(kRpc, {"IClient", "SendMessage", "me", sentTo, device, "page for " + sentTo});
    ProgramResult done;
    EXPECT_TRUE(client.Wait(30000, done)) << sentTo << ": the submission waited for the modem";
    EXPECT_EQ(done.exit_code, 0) << sentTo << ": " << done.output;
  };

  submit("pager-tap1", Device("TAP:5551234"));
  ASSERT_TRUE(WaitUntil(30000, [&] { return !silent.Log().commands.empty(); })) << ReadText(events);

  // COM1's initialisation is under way (its reply waits, DTR drops and pauses take 94 s). Meanwhile an
  // SNPP page goes out, and a second TAP call gets COM2 and is delivered.
  submit("pager-snpp", Device(snpp.PlainEntry()));
  ASSERT_TRUE(WaitUntil(30000, [&] { return !resultOf("pager-snpp").empty(); })) << ReadText(events);
  EXPECT_NE(resultOf("pager-snpp").find("SENT,"), std::string::npos) << resultOf("pager-snpp");
  submit("pager-tap2", Device("TAP:5556789"));
  ASSERT_TRUE(WaitUntil(30000, [&] { return !resultOf("pager-tap2").empty(); })) << ReadText(events);
  EXPECT_NE(resultOf("pager-tap2").find("SENT,\"COM2:\""), std::string::npos) << resultOf("pager-tap2");
  EXPECT_EQ(answering.Log().dials, (std::vector<std::string>{"ATDT5556789"}));
  ASSERT_TRUE(resultOf("pager-tap1").empty()) << "COM1's initialisation was to be still under way";

  // A stop cuts the initialisation short: the service ends in seconds, not after the modem's time-outs,
  // finishes the waiting message as failed and makes no call after the stop.
  gateway.Signal(SIGTERM);
  ProgramResult stopped;
  ASSERT_TRUE(gateway.Wait(20000, stopped)) << "the stop waited for the modem's initialisation";
  EXPECT_EQ(stopped.exit_code, 0) << stopped.output;
  const std::string tap1 = resultOf("pager-tap1");
  EXPECT_FALSE(tap1.empty()) << ReadText(results);
  EXPECT_EQ(tap1.find("SENT,"), std::string::npos) << tap1;
  EXPECT_NE(ReadText(events).find("\t1036\t"), std::string::npos) << ReadText(events);
  EXPECT_EQ(ReadText(events).find("\t1005\t"), std::string::npos) << "a stop is no fault of the modem";
  EXPECT_EQ(answering.Log().dials.size(), 1u);
}

}  // namespace
