#pragma once
// DeviceListCsv: the device list written by the service's daily export ("AutoExport.csv"), by the
// administration snap-in's export and by the import/export utility, and read back by the imports and
// the Pagers.dat conversion. One codec for all of them.
//
// Format: single-byte (Windows-1252) text, no byte-order mark, every line ended by CR LF. Line 1 is the
// header (DeviceListCsvHeader); each further line is one device, 18 columns joined by ",". Columns 1 to
// 4, 7, 8 and 18 are enclosed in double quotes, the others are bare unless they hold a quote, a comma
// or a line break. Inside quotes a quote is doubled and line breaks are kept, as spreadsheets write
// and read them, so every value reads back whole.
//
// A value that a spreadsheet would evaluate or convert (a formula, a number it would not write back
// as it stands, a date, a boolean: text_mark.h) gets an apostrophe in front (TextMark); the readers
// take it off again (TextUnmark). A WCTP path in the Access List is written with "/" as typed; the
// directory's record holds "(47)" for it (device::EncodeWctpPath).
//
// Readers decide the encoding for the whole file: a byte-order mark makes it UTF-8; without one it is
// UTF-8 when all of it is valid UTF-8, else Windows-1252 (the exports see to it that a list of theirs is
// never taken for UTF-8: device_list_export.h). A record is refused with its line number
// when it does not read as the list's columns, when a column does not hold what its kind asks for
// (Yes/No, Y/N, decimal, a 24-bit hexadecimal hour mask), or when a value holds a NUL byte or a
// character the programs' Windows-1252 texts cannot hold (ReadDeviceListCsv).
//
// Plain functions on values; safe on any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/csv/text_mark.h"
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
  // Set by the reader: whether the list has column 17, and column 18 after it (its header decides).
  bool HasRemindersEnable = true;
  bool HasRemindersFromDn = true;

  bool operator==(const DeviceCsvRow&) const = default;
};

// ---- writing ----

// "DistinguishedName,LegacyDN,Display Name,...,RemindersFromDN", without the line end.
const std::string& DeviceListCsvHeader();

// The header followed by CR LF: the first line of every list.
std::string DeviceListCsvHeaderLine();

// One device's line with its CR LF (see the format above).
std::string FormatDeviceCsvLine(const DeviceCsvRow& row);
// The same line appended to `out` (an exporter reuses one buffer for all its lines).
void AppendDeviceCsvLine(std::string& out, const DeviceCsvRow& row);


// What a device contact gives its line.
struct DeviceCsvContact {
  std::string Container;                        // parent container's DN ("" when it was not found)
  std::string LegacyExchangeDn;                 // the whole attribute value ("" when missing)
  std::string DisplayName;                      // "" when missing
  std::string Alias;                            // mailNickname, "" when missing
  std::optional<std::string> ReminderSettings;  // extensionAttribute1; none: missing, read as "0,"
  device::DeviceRecord Record;                  // the decoded DeviceRecord
  // Some text read for the line has characters that Windows-1252 cannot hold: the line would not be
  // the directory's values, so the exports leave the device out and report it.
  bool HasInexactText = false;
};

// The columns of a contact: the record's fields as stored, the flags as "Yes"/"No", the masks "%lx",
// the legacy DN cut (CutLegacyDn) and the two reminder columns (RemindersEnableColumn,
// RemindersFromDnColumn).
DeviceCsvRow DeviceCsvRowOf(const DeviceCsvContact& contact);

// The LegacyDN column of a contact: legacyExchangeDN cut before its first "/cn=" (case-sensitive) when
// that lies after the first character and LegacyDnOfColumn gives the whole value back from the cut
// text and the alias; otherwise the whole value.
std::string CutLegacyDn(std::string_view legacyExchangeDn, std::string_view alias);

// The legacyExchangeDN a LegacyDN column gives: "" for an empty column (the contact's value stays), the
// column itself when it holds "/cn=" (a whole value), else the column + "/cn=Recipients/cn=" + alias.
std::string LegacyDnOfColumn(std::string_view column, std::string_view alias);

// Column 17: "N" when the text before the first "," (the whole value when there is none) is "0", else
// "Y".
std::string RemindersEnableColumn(std::string_view reminderSettings);
// Column 18: the text after the first ","; "" when there is none.
std::string RemindersFromDnColumn(std::string_view reminderSettings);

// ---- reading ----

// Which columns a list has, decided by its header line (line 1, never a device).
struct DeviceListCsvLayout {
  bool HasDnColumn = false;        // header of 18 or more characters beginning "DistinguishedName"
  bool HasLegacyDnColumn = false;  // header of 27 or more characters beginning "DistinguishedName,LegacyDN"
  // How many columns the header has, and so each device line: the leading columns, columns 3 to 16,
  // and none, one or both reminder columns. 0 for a layout made without a header: a line may have
  // any of those counts.
  int Columns = 0;
};
// The header's columns are its fields as a list's records are read.
DeviceListCsvLayout ReadDeviceListCsvHeader(std::string_view header);

// The lines of a list's text as a text-mode reader gives them: each ends at a LF, a CR right before it
// (or at the end of the text) is dropped; a last line without LF counts when it is not empty.
std::vector<std::string> SplitCsvLines(std::string_view contents);

// One device record of a list.
struct DeviceCsvLine {
  int LineNumber = 0;  // the line of the file where the record begins (the header is line 1)
  std::string Error;   // not empty: the record was refused, and why; Row is then empty
  DeviceCsvRow Row;
};

struct DeviceListCsvText {
  DeviceListCsvLayout Layout;
  std::vector<DeviceCsvLine> Devices;  // in file order; empty lines are left out
};

// Reads a whole list: the encoding (see the format above), records (CR LF, LF or CR line ends; quoted
// fields with doubled quotes and line breaks: csv_records.h), the header's layout (line 1), then each
// device record's columns. A record is refused when it is malformed (only its first line: the next
// line is read anew), its column count is not that of the header (a header may leave out column 18,
// or both 17 and 18, and its lines then do too; any other count refuses every line), a column does not
// fit its kind (not checked on a line whose Service is "delete"), or a value holds a NUL byte or a
// character that Windows-1252 cannot hold (one of the five bytes it leaves undefined among them). A
// refused record that runs over several lines says so in its Error.
DeviceListCsvText ReadDeviceListCsv(std::string_view contents);

// How the bytes of a text read: kAscii (none above 127), kUtf8 (well-formed UTF-8: shortest forms, no
// surrogates, at most U+10FFFF) or kNotUtf8.
enum class TextBytes { kAscii, kUtf8, kNotUtf8 };
TextBytes ClassifyTextBytes(std::string_view text);

// The columns of one data line, for lists read line by line: ReadDeviceListCsv on the golden header
// and this line. An empty row when the line is refused.
DeviceCsvRow ReadDeviceCsvLine(std::string_view line, const DeviceListCsvLayout& layout);

}  // namespace csv
