#pragma once
// DeviceListCsv: the device list written by the service's daily export ("AutoExport.csv"), by the
// administration snap-in's export and by the import/export utility, and read back by the imports and
// the Pagers.dat conversion. One codec for all of them.
//
// Format: single-byte (Windows-1252) text, no byte-order mark, every line ended by CR LF. Line 1 is the
// header (DeviceListCsvHeader); each further line is one device, 18 columns joined by ",". Columns 1 to
// 4, 7, 8 and 18 are enclosed in double quotes, the others are bare. Quotes and commas inside values are
// written as they are (neither doubled nor escaped), so a display name holding `",` does not read back
// whole; readers never fail on such a line, they only shift its later columns.
//
// Plain functions on values; safe on any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/device/device_record.h"

namespace csv {

inline constexpr int kDeviceListCsvColumns = 18;
inline constexpr std::string_view kCsvLineEnd = "\r\n";

// The texts of one line's 18 columns, in column order.
struct DeviceCsvRow {
  std::string Container;            // 1  DistinguishedName: the container that holds the contact
  std::string LegacyDn;             // 2  LegacyDN: legacyExchangeDN cut before its first "/cn="
  std::string DisplayName;          // 3  Display Name
  std::string Alias;                // 4  Alias (mailNickname)
  std::string Type;                 // 5  Type (record field 10)
  std::string TwoWay;               // 6  2-Way: "Yes" / "No" (record field 16)
  std::string Service;              // 7  Service (record field 11)
  std::string AccessList;           // 8  Access List (record field 2)
  std::string Pins;                 // 9  PIN (record field 1, as stored)
  std::string AlternatePins;        // 10 Alternate PIN (record field 18)
  std::string UseAlternatePins;     // 11 Use Alternate PIN: "Yes" / "No" (record field 17)
  std::string LegacyMaxPageLength;  // 12 Legacy Maximum Page Length (record field 6)
  std::string Features;             // 13 Features (record field 12)
  std::string Counter;              // 14 Counter (record field 3)
  std::string WeekdayHours;         // 15 Weekday Time Restrictions: "%lx"
  std::string WeekendHours;         // 16 Weekend Time Restrictions: "%lx"
  std::string RemindersEnable;      // 17 RemindersEnable: "Y" / "N"
  std::string RemindersFromDn;      // 18 RemindersFromDN
  // Set by the reader: whether the line still held text for column 17, and for column 18 after it.
  bool HasRemindersEnable = true;
  bool HasRemindersFromDn = true;

  bool operator==(const DeviceCsvRow&) const = default;
};

// ---- writing ----

// "DistinguishedName,LegacyDN,Display Name,...,RemindersFromDN", without the line end.
const std::string& DeviceListCsvHeader();

// The header followed by CR LF: the first line of every list.
std::string DeviceListCsvHeaderLine();

// One device's line with its CR LF. Values are written as they are, except that CR and LF inside a
// value are dropped (a line break would split the device into two lines of the list).
std::string FormatDeviceCsvLine(const DeviceCsvRow& row);

// What a device contact gives its line.
struct DeviceCsvContact {
  std::string Container;                        // parent container's DN ("" when it was not found)
  std::string LegacyExchangeDn;                 // the whole attribute value ("" when missing)
  std::string DisplayName;                      // "" when missing
  std::string Alias;                            // mailNickname, "" when missing
  std::optional<std::string> ReminderSettings;  // extensionAttribute1; none: missing, read as "0,"
  device::DeviceRecord Record;                  // the decoded DeviceRecord
};

// The columns of a contact: the record's fields as stored, the flags as "Yes"/"No", the masks "%lx",
// the legacy DN cut (CutLegacyDn) and the two reminder columns (RemindersEnableColumn,
// RemindersFromDnColumn).
DeviceCsvRow DeviceCsvRowOf(const DeviceCsvContact& contact);

// legacyExchangeDN cut before its first "/cn=" (case-sensitive) when that lies after the first
// character; otherwise the whole value.
std::string CutLegacyDn(std::string_view legacyExchangeDn);

// Columns 17 and 18 read the value as the reminder scan does (device::ParseReminderSettings): a value
// without "," counts as "0,".
// Column 17: "N" when the text before the first "," is "0", else "Y".
std::string RemindersEnableColumn(std::string_view reminderSettings);
// Column 18: the text after the first ","; "" when there is none.
std::string RemindersFromDnColumn(std::string_view reminderSettings);

// ---- reading ----

// Which leading columns a list has, decided by its header line (line 1, never a device).
struct DeviceListCsvLayout {
  bool HasDnColumn = false;        // header of 18 or more characters beginning "DistinguishedName"
  bool HasLegacyDnColumn = false;  // header of 27 or more characters beginning "DistinguishedName,LegacyDN"
};
DeviceListCsvLayout ReadDeviceListCsvHeader(std::string_view header);

// The lines of a list's text as a text-mode reader gives them: each ends at a LF, a CR right before it
// (or at the end of the text) is dropped; a last line without LF counts when it is not empty.
std::vector<std::string> SplitCsvLines(std::string_view contents);

// Takes the next field off the front of `line` (shortened in place). A line that does not begin with a
// quote: the field is the text up to the first "," (the whole line when there is none). A line that
// begins with a quote: the field is the text between that quote and the first `",` pair after it, and the line
// keeps what follows the comma; without such a pair the field is the whole line, quotes included.
// Doubled quotes are not unescaped and blanks are kept. An empty line gives an empty field.
void ReadCsvField(std::string& line, std::string& field);

// The columns of one data line, taken off in column order with ReadCsvField: columns 1 and 2 only when
// the layout has them (else empty), 3 to 16 always, 17 only when the line still holds text (else
// HasRemindersEnable is false) and 18 only when it still holds text after 17 (else HasRemindersFromDn
// is false). Column 18 keeps the quotes ReadCsvField leaves on a last quoted field.
DeviceCsvRow ReadDeviceCsvLine(std::string_view line, const DeviceListCsvLayout& layout);

}  // namespace csv
