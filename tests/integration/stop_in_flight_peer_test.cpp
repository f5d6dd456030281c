// A stop while calls are in flight: the standalone connector has one call per protocol waiting on a
// provider that never answers (a modem whose dial is never answered, and SNPP, WCTP and SMTP servers
// that take the connection and then say nothing). Ctrl-C must end the calls at once, not after the
// engines' time-outs, and every recipient of those calls must be in the result log.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "tests/integration/console_gateway.h"
#include "tests/integration/registry_tool.h"
#include "tests/support/loopback_server.h"
#include "tests/support/modem_peer.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_root.h"
#include "tests/support/text_lines.h"

namespace {

using qvnx::testing::ConsoleGateway;
using qvnx::testing::DialOutcome;
using qvnx::testing::LineWith;
using qvnx::testing::LoopbackServer;
using qvnx::testing::ModemPeer;
using qvnx::testing::ModemScript;
using qvnx::testing::PeerConnection;
using qvnx::testing::ProgramResult;
using qvnx::testing::ReadText;
using qvnx::testing::RunProgram;
using qvnx::testing::SetRegistryValue;
using qvnx::testing::StartDelay;
using qvnx::testing::WaitUntil;

const std::string kRpc = QVNX_PROGRAM_QVNX_RPC;
const std::string kConfiguration = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\QuorvaneSV\\Configuration\\";

// A server that takes each connection, reads what comes and answers nothing until the client leaves.
class SilentServer {
 public:
  SilentServer() : server_(Listen) {}
  uint16_t port() const { return server_.port(); }
  bool Connected() const { return server_.accepted() > 0; }

 private:
  static void Listen(PeerConnection& peer) {
    for (std::string data;;) {
      if (peer.WaitForClient(1000) && !peer.ReadSome(data, 65536, 100)) return;  // the client left
    }
  }

  LoopbackServer server_;
};

TEST(StopInFlight, CallsToSilentProvidersEndPromptlyAndTheirRecipientsAreLogged) {
  qvnx::testing::TempRoot root;
  StartDelay delay("0");
  ModemScript script;
  script.default_dial = DialOutcome::kNoAnswer;
  ModemPeer modem(script);
  SilentServer snpp;
  SilentServer wctp;
  SilentServer relay;

  ASSERT_TRUE(ConsoleGateway::Install());
  SetRegistryValue("HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM", modem.SlavePath(), "REG_SZ", "COM1");
  SetRegistryValue(kConfiguration + "Modems", "PortList", "REG_SZ", "COM1");
  SetRegistryValue(kConfiguration + "Modems", "InitStringList", "REG_SZ", "ATZ");
  SetRegistryValue("HKLM\\SOFTWARE\\Quorvane\\Mail", "RelayHost", "REG_SZ", "127.0.0.1");
  SetRegistryValue("HKLM\\SOFTWARE\\Quorvane\\Mail", "RelayPort", "REG_DWORD", std::to_string(relay.port()));

  ConsoleGateway gateway;
  ASSERT_TRUE(gateway.WaitStarted()) << ConsoleGateway::EventLog();
  const std::filesystem::path events = root.path() / "eventlog" / "Application.log";

  const std::string local = "127.0.0.1:";
  const struct {
    const char* sentTo;
    std::string accessEntry;
  } calls[] = {
      {"pager-tap", "TAP:5551234"},
      {"pager-snpp", "SNPP:" + local + std::to_string(snpp.port()) + ":0:0"},
      {"pager-wctp", "WCTP:" + local + std::to_string(wctp.port()) + ":wctp:0:gw1:secret"},
      {"pager-smtp", "SMTP:%p@pager.example.com"},
  };
  for (const auto& call : calls) {
    const std::string device = "A/" + call.accessEntry + "/5550100///80/0/0/ffffff/ffffff";
    ProgramResult sent = RunProgram(kRpc, {"IClient", "SendMessage", "me", call.sentTo, device, "Are you there?"});
    ASSERT_EQ(sent.exit_code, 0) << call.sentTo << ": " << sent.output;
  }
  // Every call is under way: dialling, or connected to a server that does not answer.
  ASSERT_TRUE(WaitUntil(30000, [&] {
    return !modem.Log().dials.empty() && snpp.Connected() && wctp.Connected() && relay.Connected();
  })) << ReadText(events);

  // The calls end at once; the program then still dispatches its messages for 8 s before it ends. The
  // providers' time-outs would take a minute or more.
  gateway.Signal(SIGINT);
  ProgramResult stopped;
  ASSERT_TRUE(gateway.Wait(20000, stopped)) << "the stop waited for the providers' time-outs";
  EXPECT_EQ(stopped.exit_code, 0) << stopped.output;

  const std::string results = ReadText(root.path() / "program" / "QVSV.log");
  for (const auto& call : calls) {
    const std::string line = LineWith(results, call.sentTo);
    EXPECT_FALSE(line.empty()) << call.sentTo << " is not in the result log:\n" << results;
    EXPECT_EQ(line.find("SENT,"), std::string::npos) << line;
  }
  EXPECT_NE(ReadText(events).find("\t1036\t"), std::string::npos) << ReadText(events);
}

}  // namespace
