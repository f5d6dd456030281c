/*
 * Makes random GUIDs, copies them from raw bytes and formats them as text by way of the platform's
 * GUID type.
 */
#include "QVNXImpExp/guid.h"

#include <random>

#include "platform/com/guid.h"

Guid NewRandomGuid() {
  std::random_device random;
  Guid g;
  // Four random words fill the 16 bytes, low byte first: 0x11223344 is stored as 44 33 22 11.
  for (size_t i = 0; i < g.size(); i += 4) {
    uint32_t word = random();
    for (size_t j = 0; j < 4; ++j) g[i + j] = static_cast<uint8_t>(word >> (8 * j));
  }
  // For example, 0xAB here becomes 0x4B, and 0xFF in the next byte becomes 0xBF.
  g[7] = static_cast<uint8_t>((g[7] & 0x0F) | 0x40);  // Data3's high byte: version 4
  g[8] = static_cast<uint8_t>((g[8] & 0x3F) | 0x80);  // variant 1
  return g;
}

bool GuidFromBytes(std::string_view bytes, Guid& out) {
  if (bytes.size() != out.size()) return false;
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(bytes[i]);
  return true;
}

std::string GuidText(const Guid& g) {
  const std::string_view bytes(reinterpret_cast<const char*>(g.data()), g.size());
  GUID guid{};
  (void)qvnx::com::GuidFromBytes(bytes, guid);  // always 16 bytes
  return qvnx::com::GuidToString(guid);
}
