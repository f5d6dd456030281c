// Pages over a modem, end to end: the standalone connector "QuorvaneSV" with one modem configured on
// COM1, which is a pseudo-terminal whose far side plays the modem and the provider's TAP paging terminal
// (tests/support/modem_peer.h). Messages go in through qvnx-rpc; what the terminal received and what the
// result log says are checked.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "tests/integration/console_gateway.h"
#include "tests/integration/registry_tool.h"
#include "tests/support/modem_peer.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_root.h"
#include "tests/support/text_lines.h"

namespace {

using qvnx::testing::ConsoleGateway;
using qvnx::testing::DialOutcome;
using qvnx::testing::LineWith;
using qvnx::testing::ModemPeer;
using qvnx::testing::ModemPeerLog;
using qvnx::testing::ModemScript;
using qvnx::testing::ProgramResult;
using qvnx::testing::ReadText;
using qvnx::testing::RunProgram;
using qvnx::testing::SetRegistryValue;
using qvnx::testing::StartDelay;
using qvnx::testing::TapBlock;
using qvnx::testing::WaitUntil;

const std::string kRpc = QVNX_PROGRAM_QVNX_RPC;
const std::string kConfiguration = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\QuorvaneSV\\Configuration\\";

TEST(TapEndToEnd, PagesReachTheTerminalABusyNumberFallsBackAndANumericPageIsDialled) {
  qvnx::testing::TempRoot root;
  StartDelay delay("0");
  ModemScript script;
  // The second message's first entry is busy; the numeric page's dial is never answered, as a pager
  // line does not answer.
  script.dial_outcomes = {DialOutcome::kConnect, DialOutcome::kBusy, DialOutcome::kConnect, DialOutcome::kNoAnswer};
  ModemPeer peer(script);

  ASSERT_TRUE(ConsoleGateway::Install());
  SetRegistryValue("HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM", peer.SlavePath(), "REG_SZ", "COM1");
  SetRegistryValue(kConfiguration + "Modems", "PortList", "REG_SZ", "COM1");
  SetRegistryValue(kConfiguration + "Modems", "InitStringList", "REG_SZ", "ATZ");
  // One dial per entry, so that the busy entry gives up at once instead of redialling after pauses.
  SetRegistryValue(kConfiguration + "General", "RetryCounter", "REG_SZ", "1");

  ConsoleGateway gateway;
  ASSERT_TRUE(gateway.WaitStarted()) << ConsoleGateway::EventLog();
  const std::filesystem::path events = root.path() / "eventlog" / "Application.log";

  // A text longer than one block (240 characters) goes out as one page in two blocks.
  const std::string text = "first-page " + std::string(300, 'x');
  ProgramResult sent = RunProgram(kRpc, {"IMessaging", "SendTAP", "me", "pager1", "555-1234", "2400,8,N,1", "PASS01",
                                         "5", "1000", "1234", text});
  ASSERT_EQ(sent.exit_code, 0) << sent.output;
  const std::filesystem::path results = root.path() / "program" / "QVSV.log";
  ASSERT_TRUE(WaitUntil(120000, [&] { return !LineWith(ReadText(results), "pager1").empty(); }))
      << ReadText(events);

  ModemPeerLog log = peer.Log();
  EXPECT_EQ(log.dials, (std::vector<std::string>{"ATDT5551234"}));
  EXPECT_EQ(log.logins, (std::vector<std::string>{"PASS01"}));
  ASSERT_EQ(log.pages.size(), 1u);
  EXPECT_EQ(log.pages[0].pin, "1234");
  EXPECT_EQ(log.pages[0].text, text);
  ASSERT_EQ(log.blocks.size(), 2u);
  for (const TapBlock& b : log.blocks) EXPECT_TRUE(b.checksum_ok) << b.raw;
  EXPECT_FALSE(log.blocks[0].last);
  EXPECT_TRUE(log.blocks[1].last);
  EXPECT_NE(LineWith(ReadText(results), "pager1").find("SENT,\"COM1:\""), std::string::npos)
      << ReadText(results);

  // The first entry's number is busy: event 1012, and the page goes out through the second entry.
  const std::string device = "A/TAP:5550000;TAP:5551234/1234///80/0/0/ffffff/ffffff";
  sent = RunProgram(kRpc, {"IClient", "SendMessage", "me", "pager2", device, "second-page"});
  ASSERT_EQ(sent.exit_code, 0) << sent.output;
  ASSERT_TRUE(WaitUntil(120000, [&] { return !LineWith(ReadText(results), "pager2").empty(); }))
      << ReadText(events);
  log = peer.Log();
  EXPECT_EQ(log.dials, (std::vector<std::string>{"ATDT5551234", "ATDT5550000", "ATDT5551234"}));
  ASSERT_EQ(log.pages.size(), 2u);
  EXPECT_EQ(log.pages[1].text, "second-page");
  EXPECT_NE(LineWith(ReadText(results), "pager2").find("SENT,"), std::string::npos) << ReadText(results);
  EXPECT_NE(LineWith(ReadText(events), "The number 5550000 is busy.").find("\t1012\t"), std::string::npos)
      << ReadText(events);
  EXPECT_EQ(ReadText(events).find("PASS01"), std::string::npos) << "the TAP password is never logged";

  // A numeric device: the page is one dial command, the provider's number, the PIN with the pause after
  // it (one comma per two seconds) and the page's digits.
  sent = RunProgram(kRpc, {"IClient", "SendMessage", "me", "pager3", "N/DTMF:5559999:0:2:/77/0/0//0/ffffff/ffffff",
                           "5512"});
  ASSERT_EQ(sent.exit_code, 0) << sent.output;
  ASSERT_TRUE(WaitUntil(120000, [&] { return !LineWith(ReadText(results), "pager3").empty(); }))
      << ReadText(events);
  EXPECT_EQ(peer.Log().dials.back(), "ATDT555999977,5512");
  EXPECT_NE(LineWith(ReadText(results), "pager3").find("SENT,\"COM1:\""), std::string::npos) << ReadText(results);

  gateway.Signal(SIGINT);
  ProgramResult stopped;
  ASSERT_TRUE(gateway.Wait(60000, stopped));
  EXPECT_EQ(stopped.exit_code, 0) << stopped.output;
}

}  // namespace
