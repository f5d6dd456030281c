/*
 * Makes text fit for mail headers and bodies that must stay ASCII with limited line lengths.
 * Header texts first lose their control bytes, so they cannot start a new header line, and are
 * then passed through or cut into base64 words. Body text is expected to go through
 * NormalizeLineEnds before QuotedPrintable, which recognises only CR LF as a line end.
 */
#include "platform/mail/mime_text.h"

#include <algorithm>

#include "platform/base/base64.h"
#include "platform/base/cp1252.h"
#include "platform/base/strings.h"

namespace qvnx::mail {

namespace {

std::string WithoutControls(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return out;
}

}  // namespace

bool IsPlainAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 0x20 && u < 0x7F) || u == '\t';
  });
}

std::string EncodeHeaderText(std::string_view utf8, size_t used) {
  const std::string text = WithoutControls(utf8);
  // Plain text too long for one line is encoded as well, because the encoded words can be folded.
  if (IsPlainAscii(text) && used + text.size() <= 998) return text;
  // Each word carries at most 45 bytes (60 base64 characters + 12 of framing = 72).
  constexpr size_t kWordBytes = 45;
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size()) {
      // Capped at the bytes left, so a character cut off at the end of the text does not read past
      // it.
      size_t len = std::min(base::Utf8SequenceLength(static_cast<unsigned char>(text[end])), text.size() - end);
      // Stops before a character that would not fit: 46 two-byte letters (92 bytes) become words
      // of 44, 44 and 4 bytes.
      if (end + len - at > kWordBytes) break;
      end += len;
    }
    // Takes at least one byte per round, so the outer loop cannot stall.
    if (end == at) end = at + 1;
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + base::Base64Encode(std::string_view(text).substr(at, end - at)) + "?=";
    at = end;
  }
  return out;
}

std::string EncodeDisplayName(std::string_view utf8) {
  const std::string text = WithoutControls(utf8);
  if (text.empty()) return "";
  if (!IsPlainAscii(text)) return EncodeHeaderText(text, 0);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string NormalizeLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // Skips the LF of a pair, which would otherwise yield a second line end.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string QuotedPrintable(std::string_view crlf_text) {
  std::string out;
  size_t start = 0;
  // Uses <= so that text ending in CR LF, or empty text, still reaches a last empty line and
  // leaves through the break.
  while (start <= crlf_text.size()) {
    size_t eol = crlf_text.find("\r\n", start);
    const bool last = eol == std::string_view::npos;
    std::string_view line = crlf_text.substr(start, last ? std::string_view::npos : eol - start);
    size_t column = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(line[i]);
      const bool at_end = i + 1 == line.size();
      std::string piece;
      if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !at_end)) {
        piece = static_cast<char>(c);
      } else {
        piece = "=";
        base::AppendHexByte(piece, c, /*upper=*/true);
      }
      // Pieces move whole, so an =XX is not split: after 74 characters a three-character escape
      // goes to the next line.
      if (column + piece.size() > 75) {  // room for the "=" of a soft break
        out += "=\r\n";
        column = 0;
      }
      out += piece;
      column += piece.size();
    }
    if (last) break;
    out += "\r\n";
    start = eol + 2;
  }
  return out;
}

}  // namespace qvnx::mail
