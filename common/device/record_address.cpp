/*
 * Builds address parts from a device record, and fills a record from an older "/"-separated
 * address. ReadLegacyDeviceAddress finds the kind, sets the type and passes the body to the
 * matching parser, which draws positions in order from one LegacyReader. Values go straight into
 * the caller's record, so an address that ends early leaves the later fields as they were.
 */
#include "common/device/record_address.h"

#include "common/device/access_entry.h"
#include "common/device/pin_list.h"

namespace device {

namespace {

// Walks the positions of an older address.
class LegacyReader {
 public:
  // Holds a view, not a copy, so the text must outlive the reader.
  explicit LegacyReader(std::string_view text) : rest_(text) {}

  // The next position when a "/" follows it; false (nothing taken, reading over) otherwise.
  bool Ended(std::string& field) {
    if (done_) return false;
    size_t slash = rest_.find('/');
    if (slash == std::string_view::npos) {
      // Ends reading for good: the unfinished position is dropped, and a later Any returns false
      // too.
      done_ = true;
      return false;
    }
    field.assign(rest_.substr(0, slash));
    rest_.remove_prefix(slash + 1);
    return true;
  }

  // The next position, or the rest of the text (then reading is over). `last` tells which it was.
  bool Any(std::string& field, bool* last = nullptr) {
    if (done_) return false;
    size_t slash = rest_.find('/');
    if (last) *last = slash == std::string_view::npos;
    if (slash == std::string_view::npos) {
      // May be empty: "5/" gives "5" and then an empty last position, which still counts as read.
      field.assign(rest_);
      done_ = true;
    } else {
      field.assign(rest_.substr(0, slash));
      rest_.remove_prefix(slash + 1);
    }
    return true;
  }

 private:
  std::string_view rest_;
  // Needed because an empty rest_ alone could mean either an empty last position still to be read
  // or nothing left.
  bool done_ = false;
};

}  // namespace

DeviceAddressParts AddressPartsOfRecord(const DeviceRecord& rec) {
  DeviceAddressParts parts;
  parts.Alphanumeric = !rec.Type.empty() && (rec.Type[0] == 'A' || rec.Type[0] == 'a');
  parts.TwoWay = rec.TwoWay;
  parts.AccessList = rec.AccessList;
  parts.Pins = rec.UseAlternatePins ? rec.AlternatePins : rec.Pins;
  parts.MaxPageLength = rec.LegacyMaxPageLength;
  parts.Features = rec.Features;
  parts.MaxPages = rec.MaxPages;
  parts.WeekdayHours = rec.WeekdayHours;
  parts.WeekendHours = rec.WeekendHours;
  return parts;
}

void ParseLegacyAlphaAddress(std::string_view text, DeviceRecord& rec, bool& encrypt_pins,
                             const PinScrambleTable& table, const DeviceTrace& trace) {
  LegacyReader reader(text);
  std::string field;
  if (!reader.Ended(rec.AccessList)) return;
  if (trace) trace(MaskAccessList(rec.AccessList));  // traces never show passwords
  if (!reader.Ended(rec.Pins)) return;
  // Must run before the PINs are unscrambled, since it judges the text as it stood in the address
  // and the next call rewrites that text.
  encrypt_pins = IsScrambledPinList(rec.Pins);
  UnscramblePin(rec.Pins, table);
  if (!reader.Ended(rec.LegacyComm)) return;
  if (!reader.Ended(rec.LegacyText)) return;
  if (!reader.Any(rec.LegacyMaxPageLength)) return;
  if (!reader.Any(rec.Counter)) return;
  if (!reader.Any(rec.MaxPages)) return;
  // A body ending here, as in ".../3/ff00", sets the weekday mask only; the next Any then returns
  // false and WeekendHours keeps its value.
  if (reader.Any(field)) rec.WeekdayHours = ParseHourMask(field);
  if (reader.Any(field)) rec.WeekendHours = ParseHourMask(field);
}

void ParseLegacyNumericAddress(std::string_view text, DeviceRecord& rec, const PinScrambleTable& table) {
  LegacyReader reader(text);
  std::string field;
  if (!reader.Ended(rec.AccessList)) return;
  if (!reader.Ended(rec.Pins)) return;
  UnscramblePin(rec.Pins, table);
  if (!reader.Ended(rec.DtmfPauseAfterDial)) return;
  if (!reader.Ended(rec.DtmfPauseAfterPin)) return;
  if (!reader.Any(rec.DtmfSeparator)) return;
  bool last = false;
  if (!reader.Any(field, &last)) return;
  // With "1/ff00" left to read, Features becomes "1" and "ff00" goes on to the weekday hours; with
  // "1" alone it becomes "0" and both hour reads below are skipped.
  rec.Features = !last && field == "1" ? "1" : "0";
  if (reader.Any(field)) rec.WeekdayHours = ParseHourMask(field);
  if (reader.Any(field)) rec.WeekendHours = ParseHourMask(field);
}

bool ReadLegacyDeviceAddress(std::string_view target_address, DeviceRecord& rec, bool& encrypt_pins,
                             const PinScrambleTable& table, const DeviceTrace& trace) {
  std::string_view text = target_address;
  size_t colon = text.find(':');
  if (colon != std::string_view::npos) text.remove_prefix(colon + 1);
  const AddressKind kind = KindOf(text);
  // The length test matters because substr(2) throws on a text shorter than two characters. For
  // "A/" the body is empty, so the parser stops at its first position and only Type has changed.
  std::string_view body = text.size() > 2 ? text.substr(2) : std::string_view();
  if (kind == AddressKind::kAlphanumeric || kind == AddressKind::kTwoWay) {
    rec.Type = "Alphanumeric";
    ParseLegacyAlphaAddress(body, rec, encrypt_pins, table, trace);
    return true;
  }
  if (kind == AddressKind::kNumeric) {
    rec.Type = "Numeric";
    // The numeric layout does not report scrambling, so encrypt_pins keeps the caller's value.
    ParseLegacyNumericAddress(body, rec, table);
    return true;
  }
  return false;
}

}  // namespace device
