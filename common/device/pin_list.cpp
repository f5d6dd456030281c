/*
 * Picks, splits, joins and scrambles the PINs of a "~"-separated list. PinFieldForEntry turns an
 * access entry into the field number PickPin takes. Scrambling depends on a character's position
 * in the whole list, so a scrambled list must be unscrambled, with the table that scrambled it,
 * before a PIN is picked from it.
 */
#include "common/device/pin_list.h"

#include "platform/base/strings.h"

namespace device {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void ReplaceTildeCodes(std::string& text) {
  qvnx::base::ReplaceAll(text, "(126)", "~");
}

std::string PickPin(std::string_view pin_list, int n) {
  std::string p(pin_list);
  ReplaceTildeCodes(p);
  // Each pass cuts one field off the front. For "11~22" and n = 3, the first pass leaves "22" and
  // the second, finding no "~", returns it.
  for (int i = 1; i < n; ++i) {
    size_t tilde = p.find('~');
    if (p.empty() || tilde == std::string::npos) return p;
    if (tilde + 1 == p.size()) return std::string();
    p.erase(0, tilde + 1);
  }
  size_t tilde = p.find('~');
  if (p.empty() || tilde == std::string::npos) return p;
  return p.substr(0, tilde);
}

int PinFieldForEntry(std::string_view entry) {
  if (entry.size() < 6) return kPinTapDtmf;
  std::string_view word = entry.substr(0, 5);
  // Case counts: "snpp:h" gives field 1. NormaliseAccessEntry writes the word in the protocol's
  // own case, which is the form expected here.
  if (word == "SNPP:") return kPinSnpp;
  if (word == "WCTP:") return kPinWctp;
  if (word == "SMPP:") return kPinSmpp;
  if (word == "SMTP:") return kPinSmtp;
  return kPinTapDtmf;
}

bool PinListSkipsPrefix(std::string_view pin_list) { return !pin_list.empty() && pin_list.back() == 'M'; }

std::array<std::string, kPinFieldCount> SplitPinEdits(std::string_view pin_list) {
  std::array<std::string, kPinFieldCount> pins;
  std::string_view rest = pin_list;
  for (int i = 0; i < kPinFieldCount - 1; ++i) {
    size_t tilde = rest.find('~');
    if (tilde == std::string_view::npos) {
      pins[i].assign(rest);
      return pins;
    }
    pins[i].assign(rest.substr(0, tilde));
    rest.remove_prefix(tilde + 1);
  }
  pins[kPinFieldCount - 1].assign(rest);
  return pins;
}

std::string JoinPinEdits(const std::array<std::string, kPinFieldCount>& pins, bool each_protocol) {
  if (!each_protocol) return pins[0];
  std::string out = pins[0];
  // Empty edits still matter: "1" and "2" alone become "1~2~~~", from which PickPin gives "" for
  // field 3, where "1~2" would give "2".
  for (int i = 1; i < kPinFieldCount; ++i) out += "~" + pins[i];
  return out;
}

bool IsScrambledPinList(std::string_view pin_list) { return !pin_list.empty() && pin_list.front() == 'P'; }

void ScramblePins(std::string& text, const PinScrambleTable& table) {
  // Built apart from the text so that the "P" does not shift positions. With the compiled table
  // "12" becomes "P85": row 0 turns 1 into 8, row 1 turns 2 into 5.
  std::string out = "P";
  out.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (IsDigit(c)) {
      int32_t v = table[i % 10][static_cast<size_t>(c - '0')];
      // A table from outside could hold anything; a non-digit entry leaves the character alone.
      if (v >= 0 && v <= 9) c = static_cast<char>('0' + v);
    }
    out.push_back(c);
  }
  text = std::move(out);
}

void UnscramblePin(std::string& text, const PinScrambleTable& table) {
  // Comes before the positions are counted: a "~" takes one place, but "(126)" would take five and
  // have its digits replaced.
  ReplaceTildeCodes(text);
  if (!IsScrambledPinList(text)) return;
  // With the "P" gone, i again picks the row that ScramblePins used.
  text.erase(0, 1);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (!IsDigit(c)) continue;
    const auto& row = table[i % 10];
    for (int j = 0; j < 10; ++j) {
      if (row[static_cast<size_t>(j)] == c - '0') {
        text[i] = static_cast<char>('0' + j);
        break;
      }
    }
  }
}

}  // namespace device
