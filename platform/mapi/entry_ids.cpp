/*
 * Builds and reads entry identifiers as plain byte strings. Each starts with the same 20 bytes,
 * four zeros and a provider UID, and its own fields follow from offset 20 in little-endian order.
 * The Make functions append the fields in sequence; the Parse functions check the UID and length
 * before reading at fixed offsets. A parser collects into locals and assigns its outputs last, so
 * a false return leaves the caller's values as they were.
 */
#include "platform/mapi/entry_ids.h"

#include "platform/base/strings.h"

namespace qvnx::mapi {

namespace {

constexpr char kOneOffUid[] = "\x81\x2B\x1F\xA4\xBE\xA3\x10\x19\x9D\x6E\x00\xDD\x01\x0F\x54\x02";
constexpr char kDirectoryUid[] = "\xDC\xA7\x40\xC8\xC0\x42\x10\x1A\xB4\xB9\x08\x00\x2B\x2F\xE1\x82";
constexpr char kStoreUid[] = "\x5E\x9F\x99\x91\xEF\x1B\xFD\x7F\x81\xE6\x67\x3C\x31\xDE\x97\xE9";
constexpr size_t kUidSize = 16;
constexpr uint16_t kOneOffNoRichInfo = 0x0001;
constexpr uint16_t kOneOffUnicode = 0x8000;

// Appends the low `bytes` bytes of v, least significant first, whatever the host's byte order:
// 0x8001 with 2 bytes gives 01 80.
void PutLe(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Does no bounds check: the caller must know that pos + bytes lies within s. The cast through
// unsigned char stops a byte such as 0x80 from being sign-extended and setting the higher bits.
uint32_t GetLe(std::string_view s, size_t pos, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(s[pos + i])) << (8 * i);
  return v;
}

// Header common to every layout: four zero bytes and the UID.
bool HasHeader(std::string_view id, std::string_view uid) {
  return id.size() >= 4 + kUidSize && GetLe(id, 0, 4) == 0 && id.substr(4, kUidSize) == uid;
}

std::string Header(std::string_view uid) {
  std::string out(4, '\0');
  out.append(uid);
  return out;
}

// Reads a zero-terminated text at `pos`; false when no terminator follows.
bool TakeText(std::string_view id, size_t& pos, std::string& out) {
  // On success pos moves past the terminator, so calls in a row read successive texts. On failure
  // pos and out are unchanged.
  size_t end = id.find('\0', pos);
  if (end == std::string_view::npos) return false;
  out.assign(id.substr(pos, end - pos));
  pos = end + 1;
  return true;
}

}  // namespace

// The length is given explicitly because a UID may contain a zero byte, which would end a view
// built from the bare pointer.
std::string_view OneOffProviderUid() { return {kOneOffUid, kUidSize}; }
std::string_view DirectoryProviderUid() { return {kDirectoryUid, kUidSize}; }
std::string_view StoreProviderUid() { return {kStoreUid, kUidSize}; }

EntryId MakeOneOffEntryId(const OneOffAddress& a) {
  EntryId id = Header(OneOffProviderUid());
  PutLe(id, 0, 2);
  PutLe(id, a.send_rich_info ? 0 : kOneOffNoRichInfo, 2);
  for (const std::string* s : {&a.display_name, &a.address_type, &a.address}) {
    id.append(*s);
    id.push_back('\0');
  }
  return id;
}

bool ParseOneOffEntryId(std::string_view id, OneOffAddress& out) {
  // 24 is the 20-byte header plus two 16-bit fields, so the reads at 20 and 22 stay inside the id.
  if (!HasHeader(id, OneOffProviderUid()) || id.size() < 24) return false;
  uint16_t flags = static_cast<uint16_t>(GetLe(id, 22, 2));
  if (GetLe(id, 20, 2) != 0 || (flags & kOneOffUnicode) != 0) return false;
  OneOffAddress a;
  size_t pos = 24;
  // The last test refuses bytes after the third terminator. A zero byte inside one of the texts
  // would shift the split and be refused here too.
  if (!TakeText(id, pos, a.display_name) || !TakeText(id, pos, a.address_type) ||
      !TakeText(id, pos, a.address) || pos != id.size())
    return false;
  a.send_rich_info = (flags & kOneOffNoRichInfo) == 0;
  out = std::move(a);
  return true;
}

EntryId MakeDirectoryEntryId(int32_t display_type, std::string_view legacy_dn) {
  EntryId id = Header(DirectoryProviderUid());
  PutLe(id, 1, 4);
  PutLe(id, static_cast<uint32_t>(display_type), 4);
  id.append(legacy_dn);
  id.push_back('\0');
  return id;
}

bool ParseDirectoryEntryId(std::string_view id, int32_t& display_type, std::string& legacy_dn) {
  // 29 is the 28 fixed bytes plus the terminator of an empty DN, the shortest id accepted.
  if (!HasHeader(id, DirectoryProviderUid()) || id.size() < 29 || GetLe(id, 20, 4) != 1) return false;
  size_t pos = 28;
  std::string dn;
  if (!TakeText(id, pos, dn) || pos != id.size()) return false;
  display_type = static_cast<int32_t>(GetLe(id, 24, 4));
  legacy_dn = std::move(dn);
  return true;
}

EntryId GlobalAddressListEntryId() { return MakeDirectoryEntryId(DT_GLOBAL, "/"); }

EntryId MakeStoreEntryId(const StoreObjectId& id) {
  EntryId out = Header(StoreProviderUid());
  PutLe(out, static_cast<uint32_t>(id.kind), 4);
  out.append(id.folder);
  if (id.kind == StoreObjectKind::kMessage) {
    out.push_back('\0');
    out.append(id.message);
  }
  return out;
}

bool ParseStoreEntryId(std::string_view id, StoreObjectId& out) {
  if (!HasHeader(id, StoreProviderUid()) || id.size() < 24) return false;
  uint32_t kind = GetLe(id, 20, 4);
  std::string_view rest = id.substr(24);
  StoreObjectId got;
  switch (kind) {
    case 0:
    case 1:
      // These kinds have no message part, so a zero byte means the id is malformed.
      if (rest.find('\0') != std::string_view::npos) return false;
      got.kind = static_cast<StoreObjectKind>(kind);
      got.folder.assign(rest);
      break;
    case 2: {
      size_t zero = rest.find('\0');
      // Both parts must be non-empty: "MTS-OUT", zero, "abc" splits at 7, while a zero byte in
      // first or last place is refused.
      if (zero == std::string_view::npos || zero == 0 || zero + 1 == rest.size()) return false;
      got.kind = StoreObjectKind::kMessage;
      got.folder.assign(rest.substr(0, zero));
      got.message.assign(rest.substr(zero + 1));
      if (got.message.find('\0') != std::string::npos) return false;
      break;
    }
    default:
      return false;
  }
  out = std::move(got);
  return true;
}

// Addresses that differ only in case get identical bytes: "smtp" and "a@b" give "SMTP:A@B" and a
// zero byte, 9 in all.
std::string MakeSearchKey(std::string_view address_type, std::string_view address) {
  std::string key = base::ToUpper(std::string(address_type) + ":" + std::string(address));
  key.push_back('\0');
  return key;
}


}  // namespace qvnx::mapi
