#pragma once
// Small string helpers used everywhere. Texts are single-byte Windows-1252 std::strings; case-insensitive
// comparisons fold ASCII letters only (as the connector compares protocol words, names and keys).

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvnx::base {

char ToUpperAscii(char c);
char ToLowerAscii(char c);
std::string ToUpper(std::string_view s);
std::string ToLower(std::string_view s);

// <0, 0, >0 like _stricmp.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view s, std::string_view prefix);
// Position of `needle` in `hay` ignoring case, or npos.
size_t FindNoCase(std::string_view hay, std::string_view needle, size_t from = 0);

// Strips blanks, tabs, CR and LF at both ends.
std::string_view Trim(std::string_view s);

// Splits at every occurrence of `sep`; an empty input gives one empty field.
std::vector<std::string> Split(std::string_view s, char sep);

// printf into a std::string.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* fmt, va_list args);

// Numbers with the semantics of the 32-bit C runtime the connector was written against:
// - AtoI32: leading white space, optional sign, decimal digits; stops at the first other character;
//   no digits gives 0; out of range gives INT32_MAX / INT32_MIN.
// - StrToUL32: strtoul with base (0 = by prefix, 10, 16); a leading "-" negates modulo 2^32;
//   out of range gives 0xFFFFFFFF. `end` (optional) receives the number of characters consumed
//   (0 when there is no number).
// - StrToL32: strtol with base; out of range gives INT32_MAX / INT32_MIN.
int32_t AtoI32(std::string_view s);
uint32_t StrToUL32(std::string_view s, int base, size_t* end = nullptr);
int32_t StrToL32(std::string_view s, int base, size_t* end = nullptr);

// Lower-case hexadecimal as "%lx" writes a 32-bit value.
std::string HexLower(uint32_t v);

// The value of one hexadecimal digit (either case), or -1 for any other character.
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The hexadecimal digit of the value 0-15.
constexpr char HexChar(unsigned value, bool upper = false) {
  return (upper ? "0123456789ABCDEF" : "0123456789abcdef")[value & 15];
}
// Appends the two hexadecimal digits of `byte` (high first).
void AppendHexByte(std::string& out, unsigned char byte, bool upper = false);
// Every byte as two hexadecimal digits.
std::string HexEncode(std::string_view bytes, bool upper = false);
// The bytes of an even number of hexadecimal digits (either case); false (and `out` untouched) for
// an odd count or any other character.
[[nodiscard]] bool HexDecode(std::string_view hex, std::string& out);

// Replaces every occurrence of `from` in `text`, left to right; replaced text is not searched again.
// An empty `from` changes nothing.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

}  // namespace qvnx::base
