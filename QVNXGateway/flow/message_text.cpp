/*
 * Turns sender, subject and body into page text by byte-wise string steps that keep nothing
 * between calls. The format is filled in first and leaves "%m" for the caller, who puts in the
 * body after the forwarding cut. Signature cut, folding and reply tags then edit the finished text
 * in place. Apart from folding, the in-place edits can shorten a text, so offsets measured earlier
 * may no longer fit.
 */
#include "QVNXGateway/flow/message_text.h"

#include <array>

namespace message_text {

namespace {

// Returns an empty text when the time cannot be converted or the result does not fit the buffer,
// as strftime then returns 0.
std::string LocalTimeText(time_t now, const char* format) {
  std::tm tm{};
  if (localtime_r(&now, &tm) == nullptr) return {};
  char buffer[128];
  size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
  return std::string(buffer, n);
}

// The ASCII letter of each accented letter 0xC0-0xFF, or 0 when the byte stays.
constexpr std::array<char, 64> kFoldTable = {
    // 0xC0-0xC7
    'A', 'A', 'A', 'A', 'A', 'A', 'A', 'C',
    // 0xC8-0xCF
    'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',
    // 0xD0-0xD7
    'D', 'N', 'O', 'O', 'O', 'O', 'O', 0,
    // 0xD8-0xDF
    0, 'U', 'U', 'U', 'U', 'Y', 0, 0,
    // 0xE0-0xE7
    'a', 'a', 'a', 'a', 'a', 'a', 0, 0,
    // 0xE8-0xEF
    'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',
    // 0xF0-0xF7
    0, 'n', 'o', 'o', 'o', 'o', 'o', 0,
    // 0xF8-0xFF
    0, 'u', 'u', 'u', 'u', 'y', 0, 'y',
};

}  // namespace

void DropControlBytes(std::string& text) {
  std::erase_if(text, [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b >= 0x0E && b <= 0x1F;
  });
}

std::string ApplyFormatCodes(std::string_view format, std::string_view senderName, std::string_view subject,
                             time_t now) {
  std::string text(format);
  const std::string time = LocalTimeText(now, "%X");
  const std::string date = LocalTimeText(now, "%x");
  // Order decides what happens to codes inside inserted values: a subject holding "%t" shows the
  // time, while "%f" in it stays, its step being over.
  ReplaceAll(text, "%f", senderName);
  ReplaceAll(text, "%s", subject);
  ReplaceAll(text, "%t", time);
  ReplaceAll(text, "%d", date);
  ReplaceAll(text, "%F", senderName);
  ReplaceAll(text, "%S", subject);
  ReplaceAll(text, "%T", time);
  ReplaceAll(text, "%D", date);
  return text;
}

std::string CutAutoForward(std::string_view body) {
  size_t at = body.find(kAutoForwardMarker);
  if (at == std::string_view::npos || at == 0) return std::string(body);
  std::string_view rest = body;
  size_t after = at + kAutoForwardMarker.size();
  // A marker that ends the body leaves `rest` as the whole body, so only leading blanks go.
  // Otherwise "x Auto forwarded by a Rule\r\n\r\nHello" becomes "Hello".
  if (after < body.size()) rest = body.substr(after + 1);
  size_t start = rest.find_first_not_of(" \r\n");
  return start == std::string_view::npos ? std::string() : std::string(rest.substr(start));
}

std::string NumericCharacters(std::string_view text) {
  std::string out;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '*' || c == '#') out.push_back(c);
  }
  return out;
}

void CutAutoSignature(std::string& text, std::string_view separator) {
  if (separator.empty()) return;
  size_t at = text.find(separator);
  if (at == std::string::npos) return;
  // Cutting at 0 would leave an empty page text, so the placeholder takes its place.
  if (at == 0) {
    text = kNoMessageContent;
  } else {
    text.resize(at);
  }
}

void FoldAccents(std::string& text) {
  for (char& c : text) {
    // Plain char may be signed, which would make the index negative. 0xE9 gives index 41, the
    // letter "e".
    auto b = static_cast<unsigned char>(c);
    if (b >= 0xC0 && kFoldTable[b - 0xC0] != 0) c = kFoldTable[b - 0xC0];
  }
}

void ParseReplyTags(std::string& text, std::vector<std::string>& choices) {
  constexpr std::string_view kOpenings[] = {"[REPLY:", "[reply:", "[Reply:"};
  size_t at = std::string::npos;
  // Spelling outranks position: in "[reply:a] [REPLY:b]" the second tag is taken and the first
  // stays in the text.
  for (std::string_view opening : kOpenings) {
    at = text.find(opening);
    if (at != std::string::npos) break;
  }
  if (at == std::string::npos) return;
  size_t close = text.find(']', at);
  if (close == std::string::npos) return;
  constexpr size_t kOpeningLength = 7;
  std::string tag = (close >= at + kOpeningLength) ? text.substr(at + kOpeningLength, close - at - kOpeningLength)
                                                    : std::string();
  // The tag was copied out above because this drops it. "Lunch? [REPLY:Yes,,No] thx" leaves
  // "Lunch? " with choices "Yes" and "No".
  text.resize(at);
  size_t from = 0;
  while (from <= tag.size()) {
    size_t comma = tag.find(',', from);
    size_t end = comma == std::string::npos ? tag.size() : comma;
    if (end > from) choices.push_back(tag.substr(from, end - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
}

}  // namespace message_text
