// The command state of the simulated modem (see modem_peer.h).
#include <cctype>

#include "tests/support/peer_machine.h"

namespace qvnx::testing {

namespace {

// Bytes beyond this length are dropped, while the carriage return still ends the line and runs
// what was kept.
constexpr size_t kMaxLine = 256;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The command's text after "AT" with leading speaker commands ("M0".."M3", "L0".."L3") skipped.
std::string AfterSpeaker(const std::string& upper_line) {
  // Starts behind "AT" and skips letter and digit in pairs: for "ATM1L2DT555" i goes 2, 4, 6 and
  // "DT555" is returned.
  size_t i = 2;
  while (i + 1 < upper_line.size() && (upper_line[i] == 'M' || upper_line[i] == 'L') &&
         std::isdigit(static_cast<unsigned char>(upper_line[i + 1]))) {
    i += 2;
  }
  return upper_line.substr(i);
}

// kConnect and kNoAnswer get no text here because Dial handles them itself.
const char* OutcomeText(DialOutcome outcome) {
  switch (outcome) {
    case DialOutcome::kBusy: return "BUSY\r\n";
    case DialOutcome::kNoDialtone: return "NO DIALTONE\r\n";
    case DialOutcome::kNoDialTone: return "NO DIAL TONE\r\n";
    case DialOutcome::kNoCarrier: return "NO CARRIER\r\n";
    case DialOutcome::kError: return "ERROR\r\n";
    default: return "";
  }
}

}  // namespace

// The partial line and the mode persist between calls, so a command may arrive split over several
// of them.
std::string PeerMachine::Feed(std::string_view bytes) {
  std::string out;
  for (char c : bytes) FeedByte(c, out);
  return out;
}

// The mode is looked up again for each byte, so one that changes it redirects the rest of the same
// Feed.
void PeerMachine::FeedByte(char c, std::string& out) {
  switch (mode_) {
    case Mode::kCommand:
    case Mode::kOnlineCommand:
      CommandByte(c, out);
      break;
    case Mode::kDialing:
      // Any byte abandons a dial that is still waiting for an answer.
      HangUp();
      // The abandoning byte is used up and does not begin a new command line.
      out += "NO CARRIER\r\n";
      break;
    case Mode::kOnline:
      OnlineByte(c, out);
      break;
  }
}

void PeerMachine::CommandByte(char c, std::string& out) {
  // Ignored so that a command ended with CR LF runs once, on the CR.
  if (c == '\n') return;
  if (c != '\r') {
    if (line_.size() < kMaxLine) line_ += c;
    return;
  }
  std::string line;
  line.swap(line_);
  // Noise before the first "AT" is cut off, so "xxATZ" runs as "ATZ"; a line without "AT" gets no
  // answer.
  size_t at = Upper(line).find("AT");
  if (at != std::string::npos) Command(line.substr(at), out);
}

void PeerMachine::Command(const std::string& line, std::string& out) {
  log_.commands.push_back(line);
  std::string upper = Upper(line);
  if (mode_ == Mode::kOnlineCommand) {
    if (upper == "ATH" || upper == "ATH0") {
      HangUp();
      out += "OK\r\n";
      return;
    }
    if (upper == "ATO" || upper == "ATO0") {
      mode_ = Mode::kOnline;
      out += "OK\r\n";
      return;
    }
  } else if (AfterSpeaker(upper).starts_with("D")) {
    Dial(line, out);
    return;
  } else if (upper == "ATH" || upper == "ATH0") {
    // Already on hook: answered without HangUp, so hang_ups does not grow.
    out += "OK\r\n";
    return;
  }
  // Dials and recognized hang-up or return commands leave before this point and so use up no
  // scripted reply.
  out += NextReply();
}

void PeerMachine::Dial(const std::string& line, std::string& out) {
  log_.dials.push_back(line);
  DialOutcome outcome = script_.default_dial;
  if (!script_.dial_outcomes.empty()) {
    outcome = script_.dial_outcomes.front();
    script_.dial_outcomes.pop_front();
  }
  switch (outcome) {
    case DialOutcome::kConnect:
      Connect(out);
      break;
    case DialOutcome::kNoAnswer:
      // Nothing is sent; the caller hears silence until its next byte or a hang-up.
      mode_ = Mode::kDialing;
      break;
    default:
      out += OutcomeText(outcome);
      break;
  }
}

std::string PeerMachine::NextReply() {
  if (script_.command_replies.empty()) return script_.default_reply;
  std::string reply = std::move(script_.command_replies.front());
  script_.command_replies.pop_front();
  return reply;
}

void PeerMachine::HangUp() {
  // Counts only when a call or dial is ended; DTR dropped in command mode raises dtr_drops alone.
  if (mode_ != Mode::kCommand) ++log_.hang_ups;
  mode_ = Mode::kCommand;
  log_.online = false;
  line_.clear();
}

void PeerMachine::DtrDropped() {
  ++log_.dtr_drops;
  HangUp();
}

void PeerMachine::LineClosed() { HangUp(); }

}  // namespace qvnx::testing
