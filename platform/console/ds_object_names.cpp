/*
 * Packs directory objects into one block of bytes and reads them back. Encoding reserves the
 * zeroed header and entries first, then appends each text at the end and stores its offset in the
 * entry. Decoding follows those offsets with bounds checks and gives all objects or none.
 */
#include "platform/console/ds_object_names.h"

#include "platform/console/wide_text.h"

namespace qvnx::console {

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}

uint32_t AppendWide(std::vector<uint8_t>& b, const std::string& ansi) {
  const uint32_t at = static_cast<uint32_t>(b.size());
  for (char16_t c : AnsiToWide(ansi)) {
    b.push_back(static_cast<uint8_t>(c & 0xFF));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  b.push_back(0);
  b.push_back(0);
  return at;
}

bool ReadWide(const std::vector<uint8_t>& b, uint32_t at, std::string& out) {
  std::u16string w;
  // Needs both bytes of a unit inside the block; an offset past the end skips the loop and returns
  // false.
  for (size_t i = at; i + 1 < b.size(); i += 2) {
    char16_t c = static_cast<char16_t>(b[i] | (b[i + 1] << 8));
    if (c == 0) {
      out = WideToAnsi(w);
      return true;
    }
    w += c;
  }
  return false;
}

constexpr size_t kHeader = 20;
constexpr size_t kEntry = 16;

}  // namespace

std::vector<uint8_t> EncodeDsObjectNames(const GUID& name_space, const std::vector<DsObject>& objects) {
  std::vector<uint8_t> b(kHeader + kEntry * objects.size(), 0);
  const std::string id = com::GuidBytes(name_space);
  for (size_t i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(id[i]);
  Put32(b, 16, static_cast<uint32_t>(objects.size()));
  for (size_t i = 0; i < objects.size(); ++i) {
    // For one object the fixed part ends at 20 + 16 = 36, so its path starts there; the path "AB"
    // takes 6 bytes with its terminator, putting the class at 42.
    Put32(b, kHeader + kEntry * i + 8, AppendWide(b, objects[i].path));
    Put32(b, kHeader + kEntry * i + 12, AppendWide(b, objects[i].class_name));
  }
  return b;
}

bool DecodeDsObjectNames(const std::vector<uint8_t>& b, std::vector<DsObject>& objects) {
  objects.clear();
  if (b.size() < kHeader) return false;
  const uint32_t count = Get32(b, 16);
  // Dividing avoids an overflowing product: a 52-byte block has room for (52 - 20) / 16 = 2
  // entries.
  if (count > (b.size() - kHeader) / kEntry) return false;
  for (uint32_t i = 0; i < count; ++i) {
    DsObject o;
    if (!ReadWide(b, Get32(b, kHeader + kEntry * i + 8), o.path) ||
        !ReadWide(b, Get32(b, kHeader + kEntry * i + 12), o.class_name)) {
      objects.clear();
      return false;
    }
    objects.push_back(std::move(o));
  }
  return true;
}

}  // namespace qvnx::console
