/*
 * Cuts an access entry into numbered fields and joins fields back into one. ReadEntry takes the
 * protocol's layout, has Split cut the text, and lets WordMatches judge field 0; only then does it
 * build an EntryFields. That object answers by index: Text gives what was written, while Value,
 * and Number and Limit through it, fall back on the layout's initial values.
 */
#include "common/device/entry_fields.h"

#include "common/device/access_entry.h"
#include "common/device/device_values.h"
#include "platform/base/strings.h"

namespace device {

namespace {

// A DTMF entry: the word and every field but the last end at a ":" (one that does not is not read),
// the last field is the rest. nullopt when the word has no ":" after it.
std::optional<std::vector<std::string>> SplitRestInLast(std::string_view entry, size_t count) {
  size_t colon = entry.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::vector<std::string> fields{std::string(entry.substr(0, colon))};
  std::string_view rest = entry.substr(colon + 1);
  // Runs one time fewer than there are fields, leaving the last for the rest. With four fields,
  // "DTMF:555:2:3:a:b" ends in "a:b", while "DTMF:555:2" gives only the word and "555".
  for (size_t i = 1; i < count; ++i) {
    colon = rest.find(':');
    if (colon == std::string_view::npos) return fields;
    fields.emplace_back(rest.substr(0, colon));
    rest.remove_prefix(colon + 1);
  }
  fields.emplace_back(rest);
  return fields;
}

std::optional<std::vector<std::string>> Split(const EntryLayout& layout, std::string_view entry, EntrySplit split) {
  if (layout.rest_in_last) return SplitRestInLast(entry, layout.fields.size());
  if (split == EntrySplit::kHostAware) return SplitEntryFields(entry);
  return qvnx::base::Split(entry, ':');
}

bool WordMatches(const EntryLayout& layout, std::string_view word, EntrySplit split) {
  if (split == EntrySplit::kHostAware) word = ProtocolWordOf(word);
  // DTMF is the rest_in_last layout, so "dtmf" fails here while "tap" passes for TAP.
  return layout.rest_in_last ? word == layout.word : qvnx::base::EqualsNoCase(word, layout.word);
}

}  // namespace

const std::string& EntryFields::Text(size_t index) const {
  // Static because the result is a reference that must outlive the call.
  static const std::string empty;
  return Has(index) ? fields_[index] : empty;
}

std::string_view EntryFields::Value(size_t index) const {
  const std::string& text = Text(index);
  // Field subtracts 1 from the index, so the word (0) and fields past the layout must not reach
  // it.
  if (!text.empty() || index == 0 || index > layout_->fields.size()) return text;
  return layout_->Field(index).initial;
}

int32_t EntryFields::Number(size_t index) const { return ReadDecimal(Value(index)); }

bool EntryFields::ReadNumber(size_t index, int32_t& number) const {
  if (Text(index).empty()) return false;
  number = ReadDecimal(Text(index));
  return true;
}

int32_t EntryFields::Limit(size_t index) const {
  const int32_t value = Number(index);
  // "SNPP:h" has no maximum length: the initial "0" is read and becomes -1.
  return value > 0 ? value : -1;
}

std::optional<EntryFields> ReadEntry(EntryProtocol protocol, std::string_view entry, EntrySplit split) {
  const EntryLayout& layout = LayoutOf(protocol);
  std::optional<std::vector<std::string>> fields = Split(layout, entry, split);
  if (!fields || !WordMatches(layout, fields->front(), split)) return std::nullopt;
  return EntryFields(layout, std::move(*fields));
}

std::string BuildEntry(std::string_view word, std::span<const std::string> fields) {
  std::string entry(word);
  // An empty field still adds its ":", so the fields after it keep their numbers.
  for (const std::string& field : fields) (entry += ':') += field;
  return entry;
}

}  // namespace device
