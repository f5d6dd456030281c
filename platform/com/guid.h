#pragma once
// Globally unique identifiers (class ids, interface ids, node types, type libraries), their braced text
// form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hexadecimal when written, either case when
// read) and their 16-byte memory form. The one reader of the text form is ParseGuid; it is constexpr
// so that identifiers the code names as text become GUIDs when compiled (GuidLiteral).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/strings.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
using CLSID = GUID;
using IID = GUID;

constexpr bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace qvnx::com {

// Length of the braced text form.
inline constexpr size_t kGuidTextLength = 38;

namespace detail {

// Reads `digits` hexadecimal digits at `pos`; false on a non-digit.
constexpr bool ReadHex(std::string_view s, size_t pos, int digits, uint32_t& out) {
  out = 0;
  for (int i = 0; i < digits; ++i) {
    const int d = base::HexDigit(s[pos + static_cast<size_t>(i)]);
    if (d < 0) return false;
    out = out * 16 + static_cast<uint32_t>(d);
  }
  return true;
}

}  // namespace detail

// Reads a braced text (either case). False, with `out` untouched, for anything else: another length,
// missing braces or dashes, a character that is no hexadecimal digit.
[[nodiscard]] constexpr bool ParseGuid(std::string_view s, GUID& out) {
  if (s.size() != kGuidTextLength || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' || s[19] != '-' ||
      s[24] != '-') {
    return false;
  }
  GUID g{};
  uint32_t v = 0;
  if (!detail::ReadHex(s, 1, 8, v)) return false;
  g.Data1 = v;
  if (!detail::ReadHex(s, 10, 4, v)) return false;
  g.Data2 = static_cast<uint16_t>(v);
  if (!detail::ReadHex(s, 15, 4, v)) return false;
  g.Data3 = static_cast<uint16_t>(v);
  // Data4: two bytes before the last dash, six after it.
  constexpr size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!detail::ReadHex(s, kBytePos[i], 2, v)) return false;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  out = g;
  return true;
}

// An identifier the code names by its text, read when compiled. The text must be the written form
// (upper-case), so that GuidToString gives it back byte for byte; anything else does not compile.
consteval GUID GuidLiteral(std::string_view text) {
  GUID g{};
  if (!ParseGuid(text, g)) throw "not a braced GUID text";
  for (char c : text) {
    if (c >= 'a' && c <= 'f') throw "a GUID literal is written in upper case";
  }
  return g;
}

// The 38-character braced text, upper-case.
std::string GuidToString(const GUID& guid);
// The 16 bytes as Windows keeps a GUID in memory (Data1..Data3 little-endian, then Data4).
std::string GuidBytes(const GUID& guid);
// The GUID in the first 16 bytes; false when there are fewer.
[[nodiscard]] bool GuidFromBytes(std::string_view bytes, GUID& out);
// A new random GUID (version 4, variant 1), as a new object's identity is made.
GUID NewGuid();

}  // namespace qvnx::com
