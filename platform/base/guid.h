#pragma once
// Globally unique identifiers (class ids, interface ids, node types, type libraries) and their
// braced text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hexadecimal when written).

#include <cstdint>
#include <string>
#include <string_view>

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

namespace qvnx::base {

// The 38-character braced text, upper-case.
std::string GuidToString(const GUID& guid);
// Reads a braced text (either case). False, with `out` untouched, for anything else.
[[nodiscard]] bool ParseGuid(std::string_view text, GUID& out);
// The 16 bytes as Windows keeps a GUID in memory (Data1..Data3 little-endian, then Data4).
std::string GuidBytes(const GUID& guid);
[[nodiscard]] bool GuidFromBytes(std::string_view bytes, GUID& out);

}  // namespace qvnx::base
