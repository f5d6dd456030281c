#pragma once
// The byte-driven state machine behind ModemPeer (modem_peer.h): no I/O, no locking. Feed() takes the
// bytes the slave wrote and returns what the modem answers. Hayes command handling is in
// hayes_commands.cpp, the TAP terminal in tap_terminal.cpp.

#include <cstdint>
#include <string>

#include "tests/support/modem_peer.h"

namespace qvnx::testing {

class PeerMachine {
 public:
  void SetScript(ModemScript script) { script_ = std::move(script); }
  const ModemPeerLog& Log() const { return log_; }

  // Takes received bytes; returns the answer to send back.
  std::string Feed(std::string_view bytes);
  // DTR dropped (speed 0 seen) or the slave closed: the call ends.
  void DtrDropped();
  void LineClosed();

 private:
  enum class Mode { kCommand, kDialing, kOnline, kOnlineCommand };
  enum class Parse { kIdle, kEscape, kBlock, kChecksum, kBlockEnd, kEot };

  void FeedByte(char c, std::string& out);
  // Command state (hayes_commands.cpp).
  void CommandByte(char c, std::string& out);
  void Command(const std::string& line, std::string& out);
  void Dial(const std::string& line, std::string& out);
  std::string NextReply();
  void HangUp();
  // Online: the TAP terminal (tap_terminal.cpp).
  void Connect(std::string& out);
  void OnlineByte(char c, std::string& out);
  void IdleByte(char c, std::string& out);
  void EscapeSequence(std::string& out);
  void Block(std::string& out);
  static std::string ReplyBytes(TapReply reply);
  static TapReply Next(std::deque<TapReply>& queue, TapReply fallback);

  ModemScript script_;
  ModemPeerLog log_;
  Mode mode_ = Mode::kCommand;
  std::string line_;
  // Online state.
  bool logged_in_ = false;
  int crs_ = 0;
  int pluses_ = 0;
  Parse parse_ = Parse::kIdle;
  std::string collected_;  // escape sequence or block being received
  int checksum_chars_ = 0;
  bool page_open_ = false;  // a page's first block was acknowledged, its last not yet
  TapPage page_;
};

// The TAP checksum of a block from STX to its US or ETX: the sum of the bytes taken as signed 8-bit
// values, as three characters "0" + bits 8-11, "0" + bits 4-7, "0" + bits 0-3.
std::string TapChecksum(std::string_view block);

}  // namespace qvnx::testing
