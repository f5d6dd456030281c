/*
 * Converts one provider entry to its file record and back by walking a single table of member
 * pointers, so the field order is stated once for both directions. Decoding starts after the
 * version word, which the caller has already read to choose the fields; encoding writes that word
 * itself. Text sizes are narrowed to 16 bits without a check when written, so FitsServiceRecord
 * has to pass before EncodeServiceRecord is called.
 */
#include "common/services/services_record.h"

#include <string_view>
#include <type_traits>
#include <variant>

namespace {

using Entry = ServiceProviderEntry;
using FieldMember = std::variant<int16_t Entry::*, int32_t Entry::*, std::string Entry::*>;

enum class Presence { kAll, kVersion2And3, kVersion3 };

// The member's type also selects its form in the file: 2 bytes, 4 bytes or a counted text.
// Changing an int16_t member of the entry to int32_t would therefore change the file format.
struct RecordField {
  FieldMember member;
  Presence presence;
};

// The record after its version word, in file order; reading and writing both walk this table.
const RecordField kRecordLayout[] = {
    {&Entry::MaxPages, Presence::kVersion3},
    {&Entry::DtmfPauseAfterPin, Presence::kVersion2And3},
    {&Entry::DtmfSeparator, Presence::kAll},
    {&Entry::Password, Presence::kAll},
    {&Entry::DefaultMaxLength, Presence::kAll},
    {&Entry::Name, Presence::kAll},
    {&Entry::CommSettings, Presence::kAll},
    {&Entry::DtmfPauseAfterDial, Presence::kAll},
    {&Entry::ServiceType, Presence::kAll},
    {&Entry::AccessList, Presence::kAll},
    {&Entry::Id, Presence::kAll},
};

// Versions are matched exactly, not as a minimum: a version 4 record would be read like version 1,
// with the kAll fields alone.
bool IsPresent(Presence presence, uint16_t version) {
  switch (presence) {
    case Presence::kAll:
      return true;
    case Presence::kVersion2And3:
      return version == 2 || version == 3;
    case Presence::kVersion3:
      return version == 3;
  }
  return false;
}

bool ReadText(binary::ByteReader& in, std::string& out) {
  uint16_t count = 0;
  std::string_view bytes;
  // The limit is tested before the bytes are taken. A count of 0 passes and gives an empty text,
  // though it has no zero byte.
  if (!in.ReadU16(count) || count > kMaxTextCount || !in.ReadBytes(count, bytes)) return false;
  // Without a zero byte find returns npos and the whole run is kept; the bytes "a\0b\0" give "a".
  out.assign(bytes.substr(0, bytes.find('\0')));
  return true;
}

// "300" is written as the count 4 in two bytes, low byte first, then the three characters and a
// zero byte.
void WriteText(binary::ByteWriter& out, const std::string& text) {
  out.PutU16(static_cast<uint16_t>(text.size() + 1));
  out.PutBytes(text);
  // The length 1 is spelled out because a string_view made from "\0" alone would be empty.
  out.PutBytes(std::string_view("\0", 1));
}

bool ReadField(binary::ByteReader& in, const FieldMember& member, Entry& entry) {
  return std::visit(
      [&](auto field) {
        using T = std::remove_reference_t<decltype(entry.*field)>;
        if constexpr (std::is_same_v<T, int16_t>)
          return in.ReadI16(entry.*field);
        else if constexpr (std::is_same_v<T, int32_t>)
          return in.ReadI32(entry.*field);
        else
          return ReadText(in, entry.*field);
      },
      member);
}

void WriteField(binary::ByteWriter& out, const FieldMember& member, const Entry& entry) {
  std::visit(
      [&](auto field) {
        using T = std::remove_cvref_t<decltype(entry.*field)>;
        // `entry` is const here, so the const has to be stripped from the member's type along with
        // the reference, or no integer branch would match.
        if constexpr (std::is_same_v<T, int16_t>)
          out.PutI16(entry.*field);
        else if constexpr (std::is_same_v<T, int32_t>)
          out.PutI32(entry.*field);
        else
          WriteText(out, entry.*field);
      },
      member);
}

}  // namespace

bool DecodeServiceRecord(binary::ByteReader& in, uint16_t version, ServiceProviderEntry& entry) {
  for (const RecordField& field : kRecordLayout) {
    if (IsPresent(field.presence, version) && !ReadField(in, field.member, entry)) return false;
  }
  return true;
}

bool FitsServiceRecord(const ServiceProviderEntry& entry) {
  for (const RecordField& field : kRecordLayout) {
    if (auto* text = std::get_if<std::string Entry::*>(&field.member)) {
      // The zero byte counts too: 999 bytes give the count 1000, which ReadText accepts, while
      // 1000 bytes would give 1001, which it refuses.
      if ((entry.**text).size() >= kMaxTextCount) return false;
    }
  }
  return true;
}

void EncodeServiceRecord(const ServiceProviderEntry& entry, binary::ByteWriter& out) {
  out.PutU16(kServiceRecordVersion);
  // IsPresent is not asked, since version 3 holds every field in the table.
  for (const RecordField& field : kRecordLayout) WriteField(out, field.member, entry);
}
