/*
 * Builds the byte strings the engine writes to the modem or the terminal, and filters outside text
 * before it gets into them. BuildTapBlocks cuts a page into framed blocks and closes each with
 * TapBlockChecksum; BuildDtmfCommand only joins its parts, so its caller filters them first. The
 * functions share no state.
 */
#include "QVNXGateway/tap/tap_codec.h"

#include <algorithm>

// Reading bytes from 0x80 up as negative changes only the first digit. A sum of 379 (0x17B) gives
// "17;": the digits run on from "9" to "?", not to letters.
std::string TapBlockChecksum(std::string_view block) {
  int32_t sum = 0;
  for (char c : block) sum += static_cast<int8_t>(c);
  const auto digit = [sum](int shift) { return static_cast<char>(0x30 + ((sum >> shift) & 0xF)); };
  return {digit(8), digit(4), digit(0)};
}

std::vector<std::string> BuildTapBlocks(std::string_view pin, std::string_view text) {
  std::vector<std::string> blocks;
  size_t at = 0;
  // Room for the first block's text: the PIN, its CR and the CR that may follow the text come off.
  const size_t header = pin.size() + 1;
  // A PIN of 8 digits leaves 250 - 9 - 1 = 240, one of 9 leaves 239. The fallback of 1 keeps the
  // subtraction from wrapping and the loop advancing.
  const size_t firstText = header + 1 < kTapBlockData ? std::min(kTapBlockText, kTapBlockData - header - 1) : 1;
  do {
    const std::string_view chunk = text.substr(at, blocks.empty() ? firstText : kTapBlockText);
    at += chunk.size();
    const bool more = at < text.size();
    std::string block(1, tapchar::kStx);
    if (blocks.empty()) {
      block.append(pin);
      block += tapchar::kCr;
    }
    block.append(chunk);
    if (more) {
      block += tapchar::kUs;
    } else {
      block += tapchar::kCr;
      block += tapchar::kEtx;
    }
    block += TapBlockChecksum(block);
    block += tapchar::kCr;
    blocks.push_back(std::move(block));
  } while (at < text.size());
  return blocks;
}

std::string KeepDialCharacters(std::string_view text) {
  std::string out;
  for (char c : text) {
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if ((upper >= '0' && upper <= '9') || upper == '*' || upper == '#' || upper == ',' || upper == 'W' ||
        upper == 'P' || upper == 'T') {
      out += upper;
    }
  }
  return out;
}

std::string KeepLoginCharacters(std::string_view password) {
  std::string out;
  for (char c : password) {
    // Unsigned, so that bytes from 0x80 up are kept even where char is signed.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7F) out += c;
  }
  return out;
}

std::string BuildDtmfCommand(std::string_view speaker, std::string_view dialMode, std::string_view number,
                             int32_t pauseAfterDial, std::string_view pin, int32_t pauseAfterPin,
                             std::string_view digits) {
  // Odd seconds round down (5 gives two commas); a negative pause gives none.
  const auto commas = [](int32_t seconds) { return std::string(static_cast<size_t>(std::max(seconds, 0) / 2), ','); };
  std::string command = "AT";
  command.append(speaker).append(dialMode).append(number);
  command += commas(pauseAfterDial);
  if (dialMode == "DP") command += 'T';
  if (!pin.empty()) {
    if (pauseAfterPin != 0) command.append(pin);
    command += commas(pauseAfterPin);
  }
  command.append(digits);
  return command;
}
