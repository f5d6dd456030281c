/*
 * Converts GUIDs to braced text and to and from their 16-byte memory form, and makes random ones.
 * Bytes are placed by shifting, so the layout does not depend on the host's byte order. NewGuid
 * fills such a byte string and reads it back through GuidFromBytes.
 */
#include "platform/com/guid.h"

#include <random>

namespace qvnx::com {

std::string GuidToString(const GUID& c) {
  return base::Format("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", c.Data1, c.Data2, c.Data3, c.Data4[0],
                      c.Data4[1], c.Data4[2], c.Data4[3], c.Data4[4], c.Data4[5], c.Data4[6], c.Data4[7]);
}

std::string GuidBytes(const GUID& g) {
  std::string b;
  // Low byte first: 0xEFAD29F9 becomes F9 29 AD EF.
  for (int i = 0; i < 4; ++i) b += static_cast<char>((g.Data1 >> (8 * i)) & 0xFF);
  for (int i = 0; i < 2; ++i) b += static_cast<char>((g.Data2 >> (8 * i)) & 0xFF);
  for (int i = 0; i < 2; ++i) b += static_cast<char>((g.Data3 >> (8 * i)) & 0xFF);
  for (uint8_t x : g.Data4) b += static_cast<char>(x);
  return b;
}

GUID NewGuid() {
  std::random_device random;
  std::string bytes;
  for (int i = 0; i < 4; ++i) {
    const uint32_t word = random();
    for (int j = 0; j < 4; ++j) bytes += static_cast<char>(word >> (8 * j));
  }
  bytes[7] = static_cast<char>((bytes[7] & 0x0F) | 0x40);  // Data3's high byte: version 4
  // The top two bits become 10, so the fourth group of the text starts with 8, 9, A or B.
  bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);  // variant 1
  GUID g{};
  (void)GuidFromBytes(bytes, g);  // 16 bytes
  return g;
}

bool GuidFromBytes(std::string_view b, GUID& out) {
  // Tested before the first write, so a short input leaves `out` as it was; bytes after the
  // sixteenth are ignored.
  if (b.size() < 16) return false;
  // The step through uint8_t keeps a char of 0x80 or more from being sign-extended over the higher
  // bytes.
  auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(b[i])); };
  out.Data1 = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  out.Data2 = static_cast<uint16_t>(byte(4) | byte(5) << 8);
  out.Data3 = static_cast<uint16_t>(byte(6) | byte(7) << 8);
  for (int i = 0; i < 8; ++i) out.Data4[i] = static_cast<uint8_t>(byte(8 + i));
  return true;
}

}  // namespace qvnx::com
