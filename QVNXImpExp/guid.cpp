#include "QVNXImpExp/guid.h"

#include <random>

#include "platform/base/strings.h"

Guid NewRandomGuid() {
  std::random_device random;
  Guid g;
  for (size_t i = 0; i < g.size(); i += 4) {
    uint32_t word = random();
    for (size_t j = 0; j < 4; ++j) g[i + j] = static_cast<uint8_t>(word >> (8 * j));
  }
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
  auto le32 = [&](size_t i) { return uint32_t(g[i]) | uint32_t(g[i + 1]) << 8 | uint32_t(g[i + 2]) << 16 | uint32_t(g[i + 3]) << 24; };
  auto le16 = [&](size_t i) { return unsigned(g[i]) | unsigned(g[i + 1]) << 8; };
  return qvnx::base::Format("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", le32(0), le16(4), le16(6), g[8],
                            g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
}
