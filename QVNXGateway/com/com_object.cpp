/*
 * Parses the 38-character braced text form of a GUID. StringToGUID checks the length and
 * punctuation first, because Hex reads fixed positions without checking bounds.
 */
#include "QVNXGateway/com/com_object.h"

namespace {

bool Hex(std::string_view text, size_t at, size_t digits, uint32_t& value) {
  value = 0;
  for (size_t i = at; i < at + digits; ++i) {
    char c = text[i];
    uint32_t d;
    if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
    else return false;
    // Shifts in one digit: "1F" gives 1, then 1 * 16 + 15 = 31. Eight digits just fill the 32
    // bits.
    value = value << 4 | d;
  }
  return true;
}

}  // namespace

bool StringToGUID(std::string_view t, GUID& guid) {
  if (t.size() != 38 || t[0] != '{' || t[9] != '-' || t[14] != '-' || t[19] != '-' || t[24] != '-' || t[37] != '}') {
    return false;
  }
  uint32_t v = 0;
  GUID g{};
  if (!Hex(t, 1, 8, g.Data1)) return false;
  if (!Hex(t, 10, 4, v)) return false;
  g.Data2 = static_cast<uint16_t>(v);
  if (!Hex(t, 15, 4, v)) return false;
  g.Data3 = static_cast<uint16_t>(v);
  // Data4: two bytes before the last "-", six after it.
  const size_t at[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!Hex(t, at[i], 2, v)) return false;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  // Assigned only after every field parsed, so a failure leaves the caller's GUID unchanged.
  guid = g;
  return true;
}
