/*
 * Converts a GUID to and from its braced text and its 16-byte memory form. Both readers check the
 * length before they index, and the byte form is put together by shifts, so it doesn't depend on
 * the machine's byte order.
 */
#include "platform/base/guid.h"

#include "platform/base/strings.h"

namespace qvnx::base {

namespace {

// Reads `digits` hexadecimal digits at `pos`; false on a non-digit.
bool ReadHex(std::string_view s, size_t pos, int digits, uint32_t& out) {
  out = 0;
  for (int i = 0; i < digits; ++i) {
    // There is no bounds check here; ParseGuid has made sure of 38 characters first.
    int d = HexDigit(s[pos + i]);
    if (d < 0) return false;
    out = out * 16 + static_cast<uint32_t>(d);
  }
  return true;
}

}  // namespace

std::string GuidToString(const GUID& c) {
  return Format("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", c.Data1, c.Data2, c.Data3, c.Data4[0],
                c.Data4[1], c.Data4[2], c.Data4[3], c.Data4[4], c.Data4[5], c.Data4[6], c.Data4[7]);
}

bool ParseGuid(std::string_view s, GUID& out) {
  if (s.size() != 38 || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' || s[19] != '-' ||
      s[24] != '-') {
    return false;
  }
  // Filled aside, so that a bad digit late in the text leaves `out` as it was.
  GUID g{};
  uint32_t v = 0;
  if (!ReadHex(s, 1, 8, v)) return false;
  g.Data1 = v;
  if (!ReadHex(s, 10, 4, v)) return false;
  g.Data2 = static_cast<uint16_t>(v);
  if (!ReadHex(s, 15, 4, v)) return false;
  g.Data3 = static_cast<uint16_t>(v);
  // Where the two digits of each Data4 byte start; the step from 22 to 25 passes the hyphen at 24.
  const size_t byte_pos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(s, byte_pos[i], 2, v)) return false;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  out = g;
  return true;
}

std::string GuidBytes(const GUID& g) {
  std::string b;
  // Lowest byte first: 0x12345678 is written as 78 56 34 12.
  for (int i = 0; i < 4; ++i) b += static_cast<char>((g.Data1 >> (8 * i)) & 0xFF);
  for (int i = 0; i < 2; ++i) b += static_cast<char>((g.Data2 >> (8 * i)) & 0xFF);
  for (int i = 0; i < 2; ++i) b += static_cast<char>((g.Data3 >> (8 * i)) & 0xFF);
  for (uint8_t x : g.Data4) b += static_cast<char>(x);
  return b;
}

bool GuidFromBytes(std::string_view b, GUID& out) {
  // Longer input is accepted and its first 16 bytes are used.
  if (b.size() < 16) return false;
  // The step through uint8_t prevents sign extension, which would turn a byte FF into FFFFFFFF and
  // spoil the bytes joined to it.
  auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(b[i])); };
  out.Data1 = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  out.Data2 = static_cast<uint16_t>(byte(4) | byte(5) << 8);
  out.Data3 = static_cast<uint16_t>(byte(6) | byte(7) << 8);
  for (int i = 0; i < 8; ++i) out.Data4[i] = static_cast<uint8_t>(byte(8 + i));
  return true;
}

}  // namespace qvnx::base
