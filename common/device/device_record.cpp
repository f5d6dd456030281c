/*
 * Converts between the tagged, "/"-separated record text and a DeviceRecord, and edits the send
 * counter directly inside a text. Parsing and building both walk the fields by an index from 0 and
 * go through StoreField and FieldText, which share the table in TextFields, so the two directions
 * keep the same field order. The counter functions bypass that path and locate their field by
 * position with CounterEnd. Parsing and building leave PINs as held; unscrambling is a separate
 * step on a record already parsed.
 */
#include "common/device/device_record.h"

#include <array>
#include <type_traits>

#include "common/device/pin_list.h"

namespace device {

namespace {

// The text fields in record order; nullptr marks fields 14 to 17, which are not texts.
template <class Record>
auto TextFields(Record& r) {
  using Text = std::conditional_t<std::is_const_v<Record>, const std::string, std::string>;
  // Slot i holds field i + 1, so moving an entry changes the stored format. The pointers reach
  // into r and are good only while it lives.
  return std::array<Text*, kDeviceRecordFields>{&r.Pins,       &r.AccessList,          &r.Counter,           &r.LegacyComm,
          &r.LegacyText, &r.LegacyMaxPageLength, &r.DtmfPauseAfterDial, &r.DtmfPauseAfterPin,
          &r.DtmfSeparator, &r.Type,             &r.Service,           &r.Features,
          &r.MaxPages,   nullptr,                nullptr,              nullptr,
          nullptr,       &r.AlternatePins};
}

void StoreField(DeviceRecord& rec, int index, std::string_view field) {
  switch (index) {
    case 13: rec.WeekdayHours = ParseHourMask(field); return;
    case 14: rec.WeekendHours = ParseHourMask(field); return;
    case 15: rec.TwoWay = !field.empty() && field[0] == '1'; return;
    case 16: rec.UseAlternatePins = !field.empty() && field[0] == '1'; return;
    // Indexes 13 to 16 must be handled before this line, because their table slots are null.
    default: TextFields(rec)[static_cast<size_t>(index)]->assign(field); return;
  }
}

std::string FieldText(const DeviceRecord& rec, int index) {
  switch (index) {
    case 13: return FormatHourMask(rec.WeekdayHours);
    case 14: return FormatHourMask(rec.WeekendHours);
    case 15: return rec.TwoWay ? "1" : "0";
    case 16: return rec.UseAlternatePins ? "1" : "0";
    default: return *TextFields(rec)[static_cast<size_t>(index)];
  }
}

// Length of the tag and the first three fields with their "/", or 0 when the record does not have them.
size_t CounterEnd(std::string_view record, size_t* counter_start) {
  if (record.substr(0, kDeviceRecordTag.size()) != kDeviceRecordTag) return 0;
  size_t pos = kDeviceRecordTag.size();
  for (int field = 1; field <= 3; ++field) {
    size_t slash = record.find('/', pos);
    if (slash == std::string_view::npos) return 0;
    if (field == 3) *counter_start = pos;
    pos = slash + 1;
  }
  // One past the "/" that ends field 3, so the counter's length is end - 1 - start. For
  // "QVNXRD:12/x/7/" the start is 12 and the end 14, which gives one character, "7". A found end
  // lies beyond the tag, so 0 is free to mean failure.
  return pos;
}

}  // namespace

DeviceRecord NewDeviceRecord() {
  DeviceRecord r;
  r.Counter = "1";
  r.LegacyComm = "300";
  r.LegacyMaxPageLength = "0";
  r.DtmfPauseAfterDial = "8";
  r.DtmfPauseAfterPin = "2";
  r.DtmfSeparator = "*";
  r.Type = "Alphanumeric";
  r.Service = "<None>";
  r.Features = "0";
  r.MaxPages = "0";
  return r;
}

bool ParseDeviceRecord(std::string_view text, DeviceRecord& rec) {
  if (text.substr(0, kDeviceRecordTag.size()) != kDeviceRecordTag) return false;
  std::string_view rest = text.substr(kDeviceRecordTag.size());
  for (int i = 0; i < kDeviceRecordFields - 1; ++i) {
    size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return false;
    StoreField(rec, i, rest.substr(0, slash));
    rest.remove_prefix(slash + 1);
  }
  StoreField(rec, kDeviceRecordFields - 1, rest);
  return true;
}

int DecodeDeviceRecord(std::string_view text, DeviceRecord& rec) { return ParseDeviceRecord(text, rec) ? 1 : 0; }

std::string BuildDeviceRecord(const DeviceRecord& rec) {
  std::string out(kDeviceRecordTag);
  for (int i = 0; i < kDeviceRecordFields; ++i) {
    out += FieldText(rec, i);
    if (i < kDeviceRecordFields - 1) out += '/';
  }
  return out;
}

int RecordFieldHoldingSlash(const DeviceRecord& rec) {
  for (int i = 0; i < kDeviceRecordFields - 1; ++i)
    if (FieldText(rec, i).find('/') != std::string::npos) return i + 1;
  return 0;
}

int32_t FeaturesValue(const DeviceRecord& rec) { return ReadDecimal(rec.Features); }

bool UnscrambleRecordPins(DeviceRecord& rec, const PinScrambleTable& table) {
  // Must be tested before the unscrambling, which works on rec.Pins in place and can change the
  // leading character looked at here.
  bool scrambled = IsScrambledPinList(rec.Pins);
  UnscramblePin(rec.Pins, table);
  UnscramblePin(rec.AlternatePins, table);
  return scrambled;
}

int GetDeviceRecordCounter(std::string_view record, int32_t& counter) {
  size_t start = 0;
  size_t end = CounterEnd(record, &start);
  if (end == 0) return 0;
  counter = ReadDecimal(record.substr(start, end - 1 - start));
  return 1;
}

int SetDeviceRecordCounter(std::string& record, int32_t counter) {
  size_t start = 0;
  size_t end = CounterEnd(record, &start);
  if (end == 0) return 0;
  // The new number may differ in length: "9" replaced by "10" moves the rest of the text along by
  // one character.
  record.replace(start, end - 1 - start, std::to_string(counter));
  return 1;
}

}  // namespace device
