/*
 * Checks the simulated modem and its paging terminal from the outside, through a real SerialPort
 * opened on the peer's device path. Each modem test prepares a ModemScript, sends bytes with
 * Line::Say and compares the answer, and most then read the peer's log. Scripted replies are used
 * up in order, so the sequence of Say calls has to match the script. Silence can only be shown by
 * waiting, so each expected empty answer costs 150 ms.
 */
#include "tests/support/modem_peer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/base/win32_error.h"
#include "platform/serial/serial_port.h"
#include "tests/support/peer_machine.h"

namespace {

using qvnx::serial::SerialPort;
using qvnx::testing::DialOutcome;
using qvnx::testing::ModemPeer;
using qvnx::testing::ModemPeerLog;
using qvnx::testing::ModemScript;
using qvnx::testing::TapChecksum;
using qvnx::testing::TapReply;

const std::string kAck = "\x06\r";
const std::string kNak = "\x15\r";
const std::string kGoAhead = "\x1b[p\r";

// The code-under-test side of the line: writes and collects answers in real time.
class Line {
 public:
  explicit Line(const ModemPeer& peer) {
    EXPECT_EQ(SerialPort::OpenDevice(peer.SlavePath(), port_), ERROR_SUCCESS);
    EXPECT_EQ(port_->SetState({2400, 8, qvnx::serial::Parity::kNone, qvnx::serial::StopBits::kOne}),
              ERROR_SUCCESS);
  }
  SerialPort& port() { return *port_; }
  void Close() { port_.reset(); }

  // Sends `text` and returns what came back until `until` was seen (or 2 s passed); with `until`
  // empty, what came back within 150 ms (for answers that must not come).
  std::string Say(const std::string& text, const std::string& until) {
    uint32_t written = 0;
    EXPECT_EQ(port_->Write(text, written), ERROR_SUCCESS);
    return Collect(until, until.empty() ? 150 : 2000);
  }
  std::string Collect(const std::string& until, int real_ms) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(real_ms);
    // `until` is looked for in everything collected, so it is found even when split across reads.
    // Bytes that arrive in the same read after it are returned too, which lets a comparison catch
    // surplus output.
    while (std::chrono::steady_clock::now() < end && (until.empty() || got.find(until) == std::string::npos)) {
      char buffer[128];
      uint32_t n = 0;
      EXPECT_EQ(port_->Read(buffer, sizeof buffer, n), ERROR_SUCCESS);
      // Reading nothing is normal here, as the peer answers at its own pace; the short sleep
      // avoids a busy loop.
      if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      got.append(buffer, n);
    }
    return got;
  }

 private:
  std::unique_ptr<SerialPort> port_;
};

// Builds a block the terminal accepts: the checksum covers STX through the end character, the same
// range that PeerMachine::Block checks, and the CR stays outside it.
std::string Block(const std::string& body, char end) {
  std::string b = "\x02" + body + end;
  return b + TapChecksum(b) + "\r";
}

TEST(ModemPeer, TapChecksumOfTheKnownBlock) {
  // The literal is split after \x02 because a hex escape would otherwise swallow the digits of
  // "1234".
  EXPECT_EQ(TapChecksum("\x02" "1234\rHI\r\x03"), "17:");  // byte sum 0x17A
  // The sum is -18, whose low 12 bits are 0xFEE. Unsigned bytes would give 2 + 233 + 3 = 0x0EE and
  // thus "0>>", so this input tells the two readings apart.
  EXPECT_EQ(TapChecksum(std::string("\x02\xE9\x03", 3)), "?>>") << "bytes count as signed: 2 - 23 + 3";
}

TEST(ModemPeer, CommandsAnswersAsScripted) {
  ModemScript script;
  // Three replies for the first three commands; the fourth gets the default.
  script.command_replies = {"ERROR\r\n", "OK\r\nERROR\r\n", ""};
  ModemPeer peer(script);
  Line line(peer);
  EXPECT_EQ(line.Say("AT&F&N6\r", "\r\n"), "ERROR\r\n");
  // Waiting for "\r\n" could stop after "OK", so the end of the second line is the marker.
  EXPECT_EQ(line.Say("ATZ\r", "ERROR\r\n"), "OK\r\nERROR\r\n");
  EXPECT_EQ(line.Say("ATS0=0\r", ""), "") << "scripted silence";
  EXPECT_EQ(line.Say("junk+++ATE0\r", "\r\n"), "OK\r\n") << "then the default; text before AT dropped";
  EXPECT_EQ(line.Say("no command\r", ""), "");
  const ModemPeerLog log = peer.Log();
  // The command met with silence is logged as well, while the line without AT is not.
  EXPECT_EQ(log.commands, (std::vector<std::string>{"AT&F&N6", "ATZ", "ATS0=0", "ATE0"}));
  EXPECT_TRUE(log.dials.empty());
}

TEST(ModemPeer, DialOutcomes) {
  const struct {
    DialOutcome outcome;
    std::string answer;
  } cases[] = {
      {DialOutcome::kBusy, "BUSY\r\n"},
      {DialOutcome::kNoDialtone, "NO DIALTONE\r\n"},
      {DialOutcome::kNoDialTone, "NO DIAL TONE\r\n"},
      {DialOutcome::kNoCarrier, "NO CARRIER\r\n"},
      {DialOutcome::kError, "ERROR\r\n"},
      {DialOutcome::kConnect, "CONNECT 2400\r\n"},
  };
  ModemScript script;
  for (const auto& c : cases) script.dial_outcomes.push_back(c.outcome);
  // Comes last because this dial gives no result by itself and would hold up the following cases.
  script.dial_outcomes.push_back(DialOutcome::kNoAnswer);
  ModemPeer peer(script);
  Line line(peer);
  for (const auto& c : cases) {
    EXPECT_EQ(line.Say("ATM0DT555-1234\r", "\r\n"), c.answer);
    // Once connected, a further ATDT would be online data, so the call is left with +++ and ended
    // with ATH before the next dial.
    if (c.outcome == DialOutcome::kConnect) {
      EXPECT_EQ(line.Say("+++", "\r\n"), "OK\r\n");
      EXPECT_EQ(line.Say("ATH\r", "\r\n"), "OK\r\n");
    }
  }
  // No answer: the dial waits until any byte abandons it.
  EXPECT_EQ(line.Say("ATDT5551234,,,,1234,5512#\r", ""), "");
  EXPECT_EQ(line.Say("\r", "\r\n"), "NO CARRIER\r\n");
  const ModemPeerLog log = peer.Log();
  ASSERT_EQ(log.dials.size(), 7u);
  EXPECT_EQ(log.dials[0], "ATM0DT555-1234");
  EXPECT_EQ(log.dials[6], "ATDT5551234,,,,1234,5512#");
  EXPECT_EQ(log.connects, 1);
  EXPECT_EQ(log.hang_ups, 2) << "ATH online and the abandoned dial";
}

TEST(ModemPeer, TapSession) {
  ModemScript script;
  script.login_replies = {TapReply::kNak};           // first login refused, second accepted
  // One reply per intact block, in sending order. The block with the broken checksum takes none,
  // so these seven cover eight of the nine blocks and the last one gets the default.
  script.block_replies = {TapReply::kNak, TapReply::kAck, TapReply::kAck, TapReply::kRs,
                          TapReply::kDelay, TapReply::kEscEot, TapReply::kSilent};
  ModemPeer peer(script);
  Line line(peer);
  ASSERT_EQ(line.Say("ATDT5551234\r", "\r\n"), "CONNECT 2400\r\n");
  EXPECT_EQ(line.Say("\r", "ID="), "ID=");
  EXPECT_EQ(line.Say("\x1bPG1secret\r", "\r"), kNak);
  // The go-ahead follows the ACK, so a plain "\r" as marker could cut the answer short.
  EXPECT_EQ(line.Say("\x1bPG1secret\r", kGoAhead), kAck + kGoAhead);

  const std::string first = Block("1234\rHello wo", '\x1f');
  const std::string last = Block("rld\r", '\x03');
  EXPECT_EQ(line.Say(first, "\r"), kNak) << "scripted NAK";
  EXPECT_EQ(line.Say(first, "\r"), kAck) << "the same block again";
  std::string bad = first;
  // The last byte is the CR, so size() - 2 is the final checksum character; flipping its lowest
  // bit makes it wrong but keeps the block's length.
  bad[bad.size() - 2] ^= 1;
  EXPECT_EQ(line.Say(bad, "\r"), kNak) << "a wrong checksum is always refused";
  // The page opened by the accepted first block is still open after the NAK, so this block
  // completes it.
  EXPECT_EQ(line.Say(last, "\r"), kAck);
  // RS refuses the page, and none of the next three replies is an ACK, so each block for "77"
  // starts a page that is never stored.
  EXPECT_EQ(line.Say(Block("77\rno\r", '\x03'), "\r"), "\x1e\r");
  EXPECT_EQ(line.Say(Block("77\rlater\r", '\x03'), "\x15"), "512\r\x15");
  EXPECT_EQ(line.Say(Block("77\rbye\r", '\x03'), "\x04\r"), "\x1b\x04\r");
  EXPECT_EQ(line.Say(Block("77\rquiet\r", '\x03'), ""), "");
  EXPECT_EQ(line.Say(Block("88\r+++\r", '\x03'), "\r"), kAck) << "+++ inside a block is text";
  EXPECT_EQ(line.Say("\x04\r", "\x04\r"), "\x1b\x04\r") << "logoff";
  EXPECT_EQ(line.Say("+++", "\r\n"), "OK\r\n");
  EXPECT_EQ(line.Say("ATH\r", "\r\n"), "OK\r\n");

  const ModemPeerLog log = peer.Log();
  EXPECT_EQ(log.logins, (std::vector<std::string>{"secret", "secret"}));
  ASSERT_EQ(log.blocks.size(), 9u);
  EXPECT_TRUE(log.blocks[0].first);
  EXPECT_EQ(log.blocks[0].pin, "1234");
  EXPECT_EQ(log.blocks[0].text, "Hello wo");
  EXPECT_FALSE(log.blocks[0].last);
  EXPECT_TRUE(log.blocks[1].first) << "a refused first block is first again";
  EXPECT_FALSE(log.blocks[2].checksum_ok);
  EXPECT_EQ(log.blocks[2].reply, TapReply::kNak);
  EXPECT_FALSE(log.blocks[3].first);
  EXPECT_TRUE(log.blocks[3].last);
  EXPECT_EQ(log.blocks[3].text, "rld");
  for (size_t i = 0; i < log.blocks.size(); ++i) {
    if (i != 2) {
      EXPECT_TRUE(log.blocks[i].checksum_ok) << i;
    }
  }
  // Only pages whose last block got an ACK are stored: the one for 1234, joined from two blocks,
  // and the one for 88.
  ASSERT_EQ(log.pages.size(), 2u);
  EXPECT_EQ(log.pages[0].pin, "1234");
  EXPECT_EQ(log.pages[0].text, "Hello world");
  EXPECT_EQ(log.pages[1].text, "+++");
  EXPECT_EQ(log.logoffs, 1);
  EXPECT_EQ(log.escapes, 1);
  EXPECT_EQ(log.hang_ups, 1);
  EXPECT_FALSE(log.online);
}

TEST(ModemPeer, PromptTiming) {
  const struct {
    // The number of CRs before the prompt: 0 prompts right at CONNECT, -1 never does.
    int after;
    std::string at_connect;
    std::string first_cr;
    std::string second_cr;
  } cases[] = {
      {0, "CONNECT 2400\r\nID=", "ID=", "ID="},
      {1, "CONNECT 2400\r\n", "ID=", "ID="},
      {2, "CONNECT 2400\r\n", "", "ID="},
      {-1, "CONNECT 2400\r\n", "", ""},
  };
  for (const auto& c : cases) {
    ModemScript script;
    script.prompt_after_crs = c.after;
    ModemPeer peer(script);
    Line line(peer);
    // The last three characters of the expected answer serve as marker: "ID=" when the prompt
    // comes at once, otherwise "0\r\n". Either way the whole answer is collected.
    EXPECT_EQ(line.Say("ATDT1\r", c.at_connect.substr(c.at_connect.size() - 3)), c.at_connect) << c.after;
    EXPECT_EQ(line.Say("\r", c.first_cr.empty() ? "" : "ID="), c.first_cr) << c.after;
    EXPECT_EQ(line.Say("\r", c.second_cr.empty() ? "" : "ID="), c.second_cr) << c.after;
  }
}

TEST(ModemPeer, DtrDropAndCloseHangUp) {
  ModemPeer peer;
  {
    Line line(peer);
    ASSERT_EQ(line.Say("ATDT1\r", "\r\n"), "CONNECT 2400\r\n");
    ASSERT_EQ(line.port().SetDtr(false), ERROR_SUCCESS);
    // The peer notices the drop in its own time, so the test waits for the log entry before
    // raising DTR again.
    ASSERT_TRUE(peer.WaitFor([](const ModemPeerLog& l) { return l.dtr_drops == 1; }, 2000));
    ASSERT_EQ(line.port().SetDtr(true), ERROR_SUCCESS);
    EXPECT_EQ(line.Say("AT\r", "\r\n"), "OK\r\n") << "back in command state";
    ASSERT_EQ(line.Say("ATDT1\r", "\r\n"), "CONNECT 2400\r\n");
  }  // the port closes while online
  // One hang-up from the DTR drop and one from closing the port. The peer outlives the Line, so
  // the same device can be opened again below.
  ASSERT_TRUE(peer.WaitFor([](const ModemPeerLog& l) { return l.hang_ups == 2; }, 2000));
  Line again(peer);
  EXPECT_EQ(again.Say("AT\r", "\r\n"), "OK\r\n");
  EXPECT_FALSE(peer.Log().online);

  // Asked by the test: the call ends at once.
  ASSERT_EQ(again.Say("ATDT1\r", "\r\n"), "CONNECT 2400\r\n");
  peer.HangUp();
  // No WaitFor here: HangUp() must have taken effect by the time it returns.
  EXPECT_FALSE(peer.Log().online);
  EXPECT_EQ(again.Say("AT\r", "\r\n"), "OK\r\n");
}

}  // namespace
