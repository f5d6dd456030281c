// The TAP paging terminal behind the simulated modem, online after CONNECT (see modem_peer.h).
#include <cstdint>

#include "tests/support/peer_machine.h"

namespace qvnx::testing {

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr char kEot = 0x04;
constexpr char kCr = 0x0D;
constexpr char kEsc = 0x1B;
constexpr char kUs = 0x1F;
// Bounds input that never ends. It is above kMaxBlock so that a moderately overlong block is still
// read to its end and answered NAK instead of being dropped silently.
constexpr size_t kMaxCollected = 1024;
// The longest block a terminal takes, STX to the CR after the checksum; a longer one is answered NAK.
constexpr size_t kMaxBlock = 256;

}  // namespace

// Adds the bytes as signed values and writes the low 12 bits as three characters, high nibble
// first, each 0x30 plus the nibble. A sum of 0x17A gives 0x31 0x37 0x3A, "17:".
std::string TapChecksum(std::string_view block) {
  int32_t sum = 0;
  for (char c : block) sum += static_cast<int8_t>(c);
  const auto nibble = [sum](int shift) { return static_cast<char>(0x30 + ((sum >> shift) & 0xF)); };
  return {nibble(8), nibble(4), nibble(0)};
}

std::string PeerMachine::ReplyBytes(TapReply reply) {
  switch (reply) {
    case TapReply::kAck: return "\x06\r";
    case TapReply::kNak: return "\x15\r";
    case TapReply::kRs: return "\x1e\r";
    case TapReply::kEscEot: return "\x1b\x04\r";
    case TapReply::kDelay: return "512\r\x15";
    case TapReply::kSilent: return "";
  }
  return "";
}

// Uses up one scripted reply per call and returns the fallback once the queue is empty.
TapReply PeerMachine::Next(std::deque<TapReply>& queue, TapReply fallback) {
  if (queue.empty()) return fallback;
  TapReply reply = queue.front();
  queue.pop_front();
  return reply;
}

// Resets the state of one call only. The log and the unused scripted replies carry over to the
// next call.
void PeerMachine::Connect(std::string& out) {
  mode_ = Mode::kOnline;
  ++log_.connects;
  log_.online = true;
  logged_in_ = false;
  crs_ = 0;
  pluses_ = 0;
  parse_ = Parse::kIdle;
  collected_.clear();
  page_open_ = false;
  out += script_.connect_text;
  if (script_.prompt_after_crs == 0) out += script_.prompt;
}

// Takes one byte at a time and appends any answer to `out`. A block passes through kBlock (to US
// or ETX), kChecksum (three characters) and kBlockEnd (one byte) before Block() judges it as a
// whole.
void PeerMachine::OnlineByte(char c, std::string& out) {
  switch (parse_) {
    case Parse::kIdle:
      IdleByte(c, out);
      return;
    case Parse::kEot:
      parse_ = Parse::kIdle;
      if (c == kCr) {
        ++log_.logoffs;
        out += ReplyBytes(script_.logoff_reply);
      } else {
        // A lone EOT is forgotten, and this byte counts as if it had come in idle state.
        IdleByte(c, out);
      }
      return;
    case Parse::kEscape:
      if (c == kCr) {
        parse_ = Parse::kIdle;
        EscapeSequence(out);
      } else if (collected_.size() < kMaxCollected) {
        collected_ += c;
      }
      return;
    case Parse::kBlock:
      collected_ += c;
      if (c == kUs || c == kEtx) {
        parse_ = Parse::kChecksum;
        checksum_chars_ = 0;
      } else if (collected_.size() > kMaxCollected) {
        parse_ = Parse::kIdle;  // not a block after all
      }
      return;
    case Parse::kChecksum:
      collected_ += c;
      if (++checksum_chars_ == 3) parse_ = Parse::kBlockEnd;
      return;
    case Parse::kBlockEnd:
      collected_ += c;
      parse_ = Parse::kIdle;
      Block(out);
      return;
  }
}

void PeerMachine::IdleByte(char c, std::string& out) {
  if (c == '+') {
    // Only consecutive pluses count, and only between blocks and escape sequences; any other byte
    // here resets the count.
    if (++pluses_ == 3) {
      pluses_ = 0;
      ++log_.escapes;
      mode_ = Mode::kOnlineCommand;
      line_.clear();
      out += "OK\r\n";
    }
    return;
  }
  pluses_ = 0;
  switch (c) {
    case kCr:
      // With prompt_after_crs = 2 the first CR is silent, and the second and each later one prompt
      // until login. A negative value never prompts.
      if (!logged_in_ && script_.prompt_after_crs >= 0 && ++crs_ >= script_.prompt_after_crs) {
        out += script_.prompt;
      }
      break;
    case kEsc:
      parse_ = Parse::kEscape;
      collected_.clear();
      break;
    case kStx:
      // Before login an STX starts nothing, so a block sent too early gets no block reply.
      if (logged_in_) {
        parse_ = Parse::kBlock;
        collected_.assign(1, kStx);
      }
      break;
    case kEot:
      parse_ = Parse::kEot;
      break;
    default:
      break;
  }
}

void PeerMachine::EscapeSequence(std::string& out) {
  if (!collected_.starts_with("PG1")) return;
  // Logged before the reply is chosen, so refused logins appear too; "PG1secret" is kept as
  // "secret".
  log_.logins.push_back(collected_.substr(3));
  TapReply reply = Next(script_.login_replies, script_.default_login);
  out += ReplyBytes(reply);
  if (reply == TapReply::kAck) {
    logged_in_ = true;
    if (script_.go_ahead) out += "\x1b[p\r";
  }
}

void PeerMachine::Block(std::string& out) {
  // collected_: STX ... US|ETX c1 c2 c3 CR
  TapBlock block;
  block.raw = collected_;
  // US or ETX, three checksum characters and the final byte make five. STX "HI" ETX c1 c2 c3 CR
  // has size 8, so body_end is 3 and the body is 2 long. The shortest block has size 6, so this
  // can't underflow.
  const size_t body_end = collected_.size() - 5;  // index of US or ETX
  block.checksum_ok = collected_.back() == kCr &&
                      TapChecksum(std::string_view(collected_).substr(0, body_end + 1)) ==
                          collected_.substr(body_end + 1, 3);
  block.last = collected_[body_end] == kEtx;
  std::string body = collected_.substr(1, body_end - 1);
  // Only the last block loses its closing CR; in a US block it belongs to text that goes on in the
  // next one.
  if (block.last && !body.empty() && body.back() == kCr) body.pop_back();
  block.first = !page_open_;
  if (block.first) {
    size_t cr = body.find(kCr);
    block.pin = body.substr(0, cr);
    block.text = cr == std::string::npos ? std::string() : body.substr(cr + 1);
  } else {
    block.text = body;
  }
  const bool fits = collected_.size() <= kMaxBlock;
  // A bad or overlong block gets NAK without calling Next, so it uses up no scripted reply.
  block.reply = block.checksum_ok && fits ? Next(script_.block_replies, script_.default_block) : TapReply::kNak;
  out += ReplyBytes(block.reply);
  // Only ACK adds text to the page. After NAK page_open_ stays as it was, so a repeated first
  // block is parsed as first again, PIN included.
  if (block.reply == TapReply::kAck) {
    if (block.first) page_ = TapPage{block.pin, ""};
    page_.text += block.text;
    page_open_ = !block.last;
    if (block.last) log_.pages.push_back(page_);
  } else if (block.reply == TapReply::kRs) {
    page_open_ = false;  // the page was refused: the next block starts a new one
  }
  log_.blocks.push_back(std::move(block));
}

}  // namespace qvnx::testing
