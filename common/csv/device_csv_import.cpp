/*
 * Turns a parsed list row into a device record and a separate reminder string, then lets that
 * string be merged with a contact's existing one. Nothing here reports an error: unexpected flag
 * text simply reads as false.
 */
#include "common/csv/device_csv_import.h"

#include "platform/base/strings.h"

namespace csv {

namespace {

bool FirstIs(std::string_view text, char upper) {
  return !text.empty() && qvnx::base::ToUpperAscii(text[0]) == upper;
}

std::string ImportedType(const std::string& type) { return FirstIs(type, 'N') ? type : "Alphanumeric"; }

std::string ImportedFeatures(const std::string& features) {
  if (FirstIs(features, 'Y')) return "1";
  if (FirstIs(features, 'N')) return "0";
  return features;
}

std::string ImportedReminderSettings(const DeviceCsvRow& row) {
  // The parentheses are needed because + binds tighter than ?:, so without them the DN would
  // follow only "0,".
  return (row.HasRemindersEnable && FirstIs(row.RemindersEnable, 'Y') ? "1," : "0,") +
         (row.HasRemindersFromDn ? row.RemindersFromDn : std::string());
}

}  // namespace

ImportedDevice ImportDeviceCsvRow(const DeviceCsvRow& row) {
  ImportedDevice out;
  device::DeviceRecord& r = out.Record;
  r.Pins = row.Pins;
  r.AccessList = row.AccessList;
  r.Counter = row.Counter;
  r.LegacyMaxPageLength = row.LegacyMaxPageLength;
  r.Type = ImportedType(row.Type);
  r.Service = row.Service;
  r.Features = ImportedFeatures(row.Features);
  r.WeekdayHours = qvnx::base::StrToUL32(row.WeekdayHours, 16);
  r.WeekendHours = qvnx::base::StrToUL32(row.WeekendHours, 16);
  r.TwoWay = FirstIs(row.TwoWay, 'Y');
  r.UseAlternatePins = FirstIs(row.UseAlternatePins, 'Y');
  r.AlternatePins = row.AlternatePins;
  out.ReminderSettings = ImportedReminderSettings(row);
  return out;
}

std::string MergeReminderSettings(std::string_view stored, std::string_view imported, bool hasEnable,
                                  bool hasFromDn) {
  // Each half is chosen separately: stored "1,cn=a" and imported "0,cn=b" with only hasEnable set
  // give "0,cn=a".
  const std::string_view enable = hasEnable ? imported : stored;
  const std::string_view fromDn = hasFromDn ? imported : stored;
  // Anything but "0" before the comma counts as enabled, so an empty stored value would yield
  // "1,"; pass "0," instead.
  return (RemindersEnableColumn(enable) == "Y" ? "1," : "0,") + RemindersFromDnColumn(fromDn);
}

}  // namespace csv
