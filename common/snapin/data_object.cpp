/*
 * Supplies the random tag and the word reader with which a library recognises its own data
 * objects.
 */
#include "common/snapin/data_object.h"

#include <random>

namespace snapin {

uint32_t LibraryTag() {
  static const uint32_t tag = [] {
    std::random_device rd;
    uint32_t t = rd();
    return t == 0 ? 1u : t;
  }();
  return tag;
}

// The caller ensures that at + 4 bytes exist. The bytes 78 56 34 12 give 0x12345678.
uint32_t ReadWord32(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return v;
}

}  // namespace snapin
