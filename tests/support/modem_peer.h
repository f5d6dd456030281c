#pragma once
// A scripted Hayes modem with a TAP paging terminal behind it, on the master side of a pseudo-terminal.
//
// The code under test opens SlavePath() as its serial port (map a port name to it in the registry,
// platform/serial/port_names.h) and talks to the peer as to a real modem:
//   - Command state: a line ending in CR that holds "AT" is a command (text before the "AT" is dropped,
//     so "+++ATH" works); no echo. A dial ("ATD..." after optional "M<digit>" speaker commands, e.g.
//     "ATM0DT5551234") is answered by the next DialOutcome; "ATH" by "OK\r\n"; every other command by the
//     next scripted reply ("OK\r\n" when the script has none left).
//   - Online, after CONNECT: the TAP terminal. It sends the prompt ("ID=") for a CR (see
//     prompt_after_crs), takes a login ESC "PG1" <password> CR and answers it as scripted (after ACK,
//     the go-ahead ESC "[p" CR follows), then takes blocks STX ... US|ETX <3 checksum chars> CR: a block
//     with a wrong checksum or longer than 256 characters is always answered NAK, a correct one as
//     scripted. EOT CR is a logoff.
//     "+++" outside a block goes to online command state ("OK\r\n"); there "ATH" hangs up and "ATO"
//     goes back online.
//   - Hang-up: "+++" then "ATH", DTR dropped (the slave sets speed 0) or the slave closed; the peer is
//     back in command state. "+++"/"ATH" travel in the data and are always seen. A DTR drop or a close
//     is seen by polling the pseudo-terminal, which latches neither: a very short drop (a fast test
//     clock) on a very busy machine can pass unseen. Tests that must start a call from command state
//     whatever came before call HangUp().
// Answers go out at once. Every command, dial, login, block and page is logged before it is answered,
// so a caller that got an answer sees the log entry.
//
// Thread-safety: all members may be called from any thread; the peer runs on its own thread from
// construction to destruction.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvnx::testing {

// The modem's answer to a dial command.
enum class DialOutcome {
  kConnect,     // the connect text, then the TAP terminal is online
  kBusy,        // "BUSY\r\n"
  kNoDialtone,  // "NO DIALTONE\r\n"
  kNoDialTone,  // "NO DIAL TONE\r\n"
  kNoCarrier,   // "NO CARRIER\r\n"
  kError,       // "ERROR\r\n"
  kNoAnswer,    // nothing: the modem keeps dialling until any byte arrives, then "NO CARRIER\r\n"
};

// The TAP terminal's answer to a login, a block or a logoff.
enum class TapReply {
  kAck,     // ACK CR
  kNak,     // NAK CR
  kRs,      // RS CR (refused)
  kEscEot,  // ESC EOT CR (disconnect)
  kDelay,   // "512" CR NAK (try later)
  kSilent,  // nothing
};

struct ModemScript {
  // Replies to AT commands other than dials, "ATH" and "ATO", taken in order; then default_reply. An
  // empty reply sends nothing; "OK\r\nERROR\r\n" sends both.
  std::deque<std::string> command_replies;
  std::string default_reply = "OK\r\n";
  // Outcomes of dials, taken in order; then default_dial.
  std::deque<DialOutcome> dial_outcomes;
  DialOutcome default_dial = DialOutcome::kConnect;
  std::string connect_text = "CONNECT 2400\r\n";

  // The prompt is sent for the prompt_after_crs-th CR after connecting and for every CR after it; 0
  // also sends it right after the connect text; -1 never sends it.
  int prompt_after_crs = 1;
  std::string prompt = "ID=";
  std::deque<TapReply> login_replies;  // then default_login
  TapReply default_login = TapReply::kAck;
  bool go_ahead = true;                // ESC "[p" CR after a login ACK
  std::deque<TapReply> block_replies;  // for blocks with a correct checksum, in order; then default_block
  TapReply default_block = TapReply::kAck;
  TapReply logoff_reply = TapReply::kEscEot;
};

struct TapBlock {
  std::string raw;   // as received, STX to the CR after the checksum
  bool checksum_ok = false;
  bool first = false;  // the first block of a page (it carries the PIN)
  std::string pin;     // first block only
  std::string text;    // the block's part of the page text
  bool last = false;   // ended with CR ETX (else US: more follows)
  TapReply reply = TapReply::kSilent;
};

struct TapPage {
  std::string pin;
  std::string text;  // the texts of its acknowledged blocks, joined
};

struct ModemPeerLog {
  std::vector<std::string> commands;  // every AT command line (without CR), in order, dials included
  std::vector<std::string> dials;     // the dial commands among them
  std::vector<std::string> logins;    // the password of every login, in order
  std::vector<TapBlock> blocks;       // every complete block, in order
  std::vector<TapPage> pages;         // pages whose last block was acknowledged
  int connects = 0;
  int escapes = 0;    // "+++" taken while online
  int hang_ups = 0;   // calls ended: "ATH" online, a dial abandoned, DTR dropped or the port closed
                      // while online or dialling
  int dtr_drops = 0;  // times the slave set speed 0
  int logoffs = 0;
  bool online = false;
};

class PtyPair;

class ModemPeer {
 public:
  explicit ModemPeer(ModemScript script = {});
  ~ModemPeer();
  ModemPeer(const ModemPeer&) = delete;
  ModemPeer& operator=(const ModemPeer&) = delete;

  const std::string& SlavePath() const;
  // Replaces the script; what is left of the old one is dropped.
  void SetScript(ModemScript script);
  // Ends any call at once, as if the line had dropped: the modem is back in command state.
  void HangUp();
  ModemPeerLog Log() const;
  // Waits up to `real_ms` milliseconds of real time until `ready` holds for the log; returns ready().
  bool WaitFor(const std::function<bool(const ModemPeerLog&)>& ready, int real_ms) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qvnx::testing
