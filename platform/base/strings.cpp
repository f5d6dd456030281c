/*
 * Text helpers that work on bytes and don't ask the locale: case folding and comparison,
 * searching, splitting, printf formatting, and numbers in decimal, hexadecimal and other bases.
 * The case-blind searches rest on EqualsNoCase, and the number readers on one shared parser whose
 * result they clamp to 32 bits. The hexadecimal writers share the digit helpers declared in the
 * header.
 */
#include "platform/base/strings.h"

#include <climits>
#include <cstdio>
#include <iterator>

namespace qvnx::base {

// Bytes from 0x80 up, such as accented Windows-1252 letters, pass unchanged here and in
// ToLowerAscii, so the functions built on them match such letters exactly.
char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ToUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ToUpperAscii(c);
  return out;
}

std::string ToLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ToLowerAscii(c);
  return out;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Compared unsigned, so that bytes from 0x80 up sort after ASCII. Folding to lower case puts
    // '_' (0x5F) before the letters.
    unsigned char ca = static_cast<unsigned char>(ToLowerAscii(a[i]));
    unsigned char cb = static_cast<unsigned char>(ToLowerAscii(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // With an equal beginning the shorter text comes first.
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

size_t FindNoCase(std::string_view hay, std::string_view needle, size_t from) {
  // An empty needle is found at `from` itself, as long as that lies within the text or at its end.
  if (needle.empty()) return from <= hay.size() ? from : std::string_view::npos;
  // Written as a sum because hay.size() - needle.size() would wrap around for a needle longer than
  // the text.
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    if (EqualsNoCase(hay.substr(i, needle.size()), needle)) return i;
  }
  return std::string_view::npos;
}

// The result is a view into the caller's text and is valid as long as that text is.
std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Empty pieces are kept: "a,,b" gives "a", "" and "b", "a," gives "a" and "", and an empty text
// gives one empty piece.
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t pos = s.find(sep, start);
    if (pos == std::string_view::npos) {
      out.emplace_back(s.substr(start));
      return out;
    }
    out.emplace_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

std::string FormatV(const char* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // The first pass measures the length. It runs on a copy because vsnprintf uses up its argument
  // list and the second pass needs it whole.
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n <= 0) return std::string();
  // One more for the NUL that vsnprintf writes; the resize below takes it off again.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), fmt, args);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = FormatV(fmt, args);
  va_end(args);
  return out;
}

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Larger than the largest base the letters allow (36), so the digit loop stops here.
  return 99;
}

// Parses sign and magnitude the way strtoul/strtol do. Returns false when no digit was read.
// `magnitude` saturates at UINT64_MAX; `overflow` says the value exceeded 32 bits.
bool ParseMagnitude(std::string_view s, int base, size_t* end, bool* negative, uint64_t* magnitude) {
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  *negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    *negative = s[i] == '-';
    ++i;
  }
  // The "0x" is skipped only when a hexadecimal digit follows. "0xg" thus reads as the number 0
  // with *end at 1, on the 'x'.
  if ((base == 0 || base == 16) && i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
      i + 2 < s.size() && DigitValue(s[i + 2]) < 16) {
    i += 2;
    base = 16;
  } else if (base == 0) {
    // Base 0 chooses by the text: "010" is octal 8 and "10" is ten. The leading 0 stays in place
    // as a digit, so that "0" alone counts as a number.
    base = (i < s.size() && s[i] == '0') ? 8 : 10;
  }
  size_t digits_start = i;
  uint64_t value = 0;
  while (i < s.size() && DigitValue(s[i]) < base) {
    // Below this limit value * 36 + 35 still fits in 64 bits. Above it the value sticks at
    // UINT64_MAX, since later digits fail the same test; the limit is far beyond 32 bits, so the
    // callers' clamping isn't affected.
    if (value <= UINT64_MAX / 64) value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(DigitValue(s[i]));
    else value = UINT64_MAX;
    ++i;
  }
  if (i == digits_start) {
    // With no digit *end is 0, even if blanks or a sign were passed.
    if (end) *end = 0;
    *magnitude = 0;
    return false;
  }
  if (end) *end = i;
  *magnitude = value;
  return true;
}

}  // namespace

uint32_t StrToUL32(std::string_view s, int base, size_t* end) {
  bool negative = false;
  uint64_t magnitude = 0;
  if (!ParseMagnitude(s, base, end, &negative, &magnitude)) return 0;
  // The range is tested before the sign is applied, so "-1" gives 4294967295 by wrapping, while
  // "-4294967296" is out of range and gives UINT32_MAX.
  if (magnitude > UINT32_MAX) return UINT32_MAX;
  uint32_t v = static_cast<uint32_t>(magnitude);
  return negative ? static_cast<uint32_t>(0u - v) : v;
}

int32_t StrToL32(std::string_view s, int base, size_t* end) {
  bool negative = false;
  uint64_t magnitude = 0;
  if (!ParseMagnitude(s, base, end, &negative, &magnitude)) return 0;
  if (negative) {
    // The negative side reaches one further: 2147483648 is allowed here and becomes INT32_MIN.
    if (magnitude > static_cast<uint64_t>(INT32_MAX) + 1) return INT32_MIN;
    // Negated in 64 bits, because 2147483648 has no positive int32_t form.
    return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
  }
  if (magnitude > static_cast<uint64_t>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(magnitude);
}

// Reads up to the first character that is no digit: "12ab" gives 12, and "ab" gives 0 just as "0"
// does.
int32_t AtoI32(std::string_view s) { return StrToL32(s, 10); }

std::string HexLower(uint32_t v) {
  char digits[8];
  size_t n = 0;
  // The digits are collected lowest first and returned in reverse: 0x1A0 collects '0', 'a', '1'
  // and gives "1a0". The body runs at least once, so 0 gives "0".
  do {
    digits[n++] = HexChar(v & 0xF, false);
    v >>= 4;
  } while (v != 0);
  return std::string(std::make_reverse_iterator(digits + n), std::make_reverse_iterator(digits));
}

void AppendHexByte(std::string& out, unsigned char byte, bool upper) {
  out.push_back(HexChar(byte >> 4, upper));
  out.push_back(HexChar(byte, upper));
}

std::string HexEncode(std::string_view bytes, bool upper) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) AppendHexByte(out, c, upper);
  return out;
}

bool HexDecode(std::string_view hex, std::string& out) {
  if (hex.size() % 2 != 0) return false;
  // Built aside, so that `out` keeps its old content when a later digit is bad.
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]);
    const int lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  out = std::move(bytes);
  return true;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // An empty `from` would be found at every position and the loop would not end.
  if (from.empty()) return;
  // The search goes on behind the inserted text, so a `to` that contains `from` isn't replaced
  // again: "a" to "aa" turns "aba" into "aabaa".
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace qvnx::base
