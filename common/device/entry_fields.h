#pragma once
// The one reader and the one writer of access entries: ReadEntry splits an entry of a protocol into its
// fields (entry_layout.h names them), BuildEntry joins fields back into an entry. Every program that
// reads an entry's fields (the delivery engines, the call list, the masking of secrets, the
// access-method dialogs, the import/export utility) reads them here.
//
// There is no escape for ":" inside a field. Plain functions on values; nothing is thrown; safe on any
// thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/device/entry_layout.h"

namespace device {

// How a reader tells the protocol word and the fields apart. The readers have always differed here,
// so each names the way it reads.
enum class EntrySplit {
  // The word as written, compared without regard to case; every ":" ends a field. The TAP reader, the
  // SNPP, WCTP and SMTP engines, the dialogs and the utility read so.
  kPlain,
  // The word without the blanks and control bytes around it (ProtocolWordOf), compared without regard
  // to case; a host field that opens with "[" runs to its "]" (SplitEntryFields). The masking of
  // secrets and the SMPP engine read so, so an entry is masked exactly as it is used.
  kHostAware,
};

// The fields of one entry as read, the protocol word as written at index 0.
class EntryFields {
 public:
  EntryFields(const EntryLayout& layout, std::vector<std::string> fields)
      : layout_(&layout), fields_(std::move(fields)) {}

  const EntryLayout& Layout() const { return *layout_; }
  // Every field read, the word first; an entry may hold fewer or more than its layout names.
  const std::vector<std::string>& All() const { return fields_; }
  // Whether the entry reaches field `index`.
  bool Has(size_t index) const { return index < fields_.size(); }
  // The field as written; "" when the entry does not reach it.
  const std::string& Text(size_t index) const;
  // The field as written, or the layout's initial value when it is empty or missing.
  std::string_view Value(size_t index) const;
  // The decimal value of Value (atoi rules: a non-number is 0).
  int32_t Number(size_t index) const;
  // Sets `number` to the decimal value of the field only when the entry holds it not empty, so an
  // empty or missing field keeps the caller's value (not the layout's); whether it did.
  bool ReadNumber(size_t index, int32_t& number) const;
  // A count or length where 0 or less means none: Number(index) when above 0, else -1.
  int32_t Limit(size_t index) const;
  // A check box field: Value(index) is exactly "1".
  bool Flag(size_t index) const { return Value(index) == "1"; }

 private:
  const EntryLayout* layout_;
  std::vector<std::string> fields_;
};

// Reads `entry` as an entry of `protocol`; nullopt when its protocol word is not that protocol's (a
// DTMF entry must begin exactly "DTMF:"). Fields are taken as written, missing ones are "" (EntryFields
// tells which were there), fields past the layout's are kept.
std::optional<EntryFields> ReadEntry(EntryProtocol protocol, std::string_view entry,
                                     EntrySplit split = EntrySplit::kPlain);

// `word`, then each field after a ":". BuildEntry(f[0], f[1..]) gives back the entry ReadEntry read f
// from, byte for byte.
std::string BuildEntry(std::string_view word, std::span<const std::string> fields);

}  // namespace device
