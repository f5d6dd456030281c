#include "common/csv/device_list_csv.h"

#include "common/csv/csv_records.h"
#include "common/device/device_values.h"
#include "platform/base/cp1252.h"
#include "platform/base/strings.h"

namespace csv {

namespace {

// The list's columns, declared once: the header, the writer and the reader all follow this table.
struct Column {
  const char* Header;
  bool Quoted;
  std::string DeviceCsvRow::*Value;
};

constexpr Column kColumns[kDeviceListCsvColumns] = {
    {"DistinguishedName", true, &DeviceCsvRow::Container},
    {"LegacyDN", true, &DeviceCsvRow::LegacyDn},
    {"Display Name", true, &DeviceCsvRow::DisplayName},
    {"Alias", true, &DeviceCsvRow::Alias},
    {"Type", false, &DeviceCsvRow::Type},
    {"2-Way", false, &DeviceCsvRow::TwoWay},
    {"Service", true, &DeviceCsvRow::Service},
    {"Access List", true, &DeviceCsvRow::AccessList},
    {"PIN", false, &DeviceCsvRow::Pins},
    {"Alternate PIN", false, &DeviceCsvRow::AlternatePins},
    {"Use Alternate PIN", false, &DeviceCsvRow::UseAlternatePins},
    {"Legacy Maximum Page Length", false, &DeviceCsvRow::LegacyMaxPageLength},
    {"Features", false, &DeviceCsvRow::Features},
    {"Counter", false, &DeviceCsvRow::Counter},
    {"Weekday Time Restrictions", false, &DeviceCsvRow::WeekdayHours},
    {"Weekend Time Restrictions", false, &DeviceCsvRow::WeekendHours},
    {"RemindersEnable", false, &DeviceCsvRow::RemindersEnable},
    {"RemindersFromDN", true, &DeviceCsvRow::RemindersFromDn},
};

constexpr std::string_view kLegacyDnCut = "/cn=";
constexpr std::string_view kRecipientsTail = "/cn=Recipients/cn=";

constexpr int kDnColumn = 0;
constexpr int kLegacyDnColumn = 1;
constexpr int kRemindersEnableColumn = 16;
constexpr int kRemindersFromDnColumn = 17;

// Whether a spreadsheet would read `value` as a formula, a number or a date and so change it on
// saving: a formula character first, or a digit or "." first in anything but a plain integer that a
// spreadsheet keeps as written (no leading zero, at most 15 digits).
bool SpreadsheetWouldChange(std::string_view value) {
  if (value.empty()) return false;
  const char first = value.front();
  if (first == '=' || first == '+' || first == '-' || first == '@') return true;
  if (first == '\'') return SpreadsheetWouldChange(value.substr(1));
  if (first != '.' && (first < '0' || first > '9')) return false;
  const bool plainInteger = value.find_first_not_of("0123456789") == std::string_view::npos &&
                            (value.size() == 1 || first != '0') && value.size() <= 15;
  return !plainInteger;
}

// TextMark(value), quotes doubled: a quoted column is always quoted, a bare one when it holds what
// would end or split its field.
void AppendValue(std::string& out, std::string_view value, bool quoted) {
  quoted = quoted || value.find_first_of(",\"\r\n") != std::string_view::npos;
  if (quoted) out += '"';
  if (SpreadsheetWouldChange(value)) out += '\'';
  for (size_t quote = value.find('"'); quote != std::string_view::npos; quote = value.find('"')) {
    out.append(value.substr(0, quote + 1)).append(1, '"');
    value.remove_prefix(quote + 1);
  }
  out.append(value);
  if (quoted) out += '"';
}

const char* YesNo(bool flag) { return flag ? "Yes" : "No"; }

}  // namespace

const std::string& DeviceListCsvHeader() {
  static const std::string header = [] {
    std::string text;
    for (const Column& c : kColumns) {
      if (!text.empty()) text += ',';
      text += c.Header;
    }
    return text;
  }();
  return header;
}

std::string DeviceListCsvHeaderLine() { return DeviceListCsvHeader() + std::string(kCsvLineEnd); }

std::string FormatDeviceCsvLine(const DeviceCsvRow& row) {
  std::string line;
  AppendDeviceCsvLine(line, row);
  return line;
}

void AppendDeviceCsvLine(std::string& out, const DeviceCsvRow& row) {
  for (int i = 0; i < kDeviceListCsvColumns; ++i) {
    const Column& c = kColumns[i];
    if (i > 0) out += ',';
    AppendValue(out, row.*c.Value, c.Quoted);
  }
  out += kCsvLineEnd;
}

std::string TextMark(std::string_view value) {
  return SpreadsheetWouldChange(value) ? "'" + std::string(value) : std::string(value);
}

std::string TextUnmark(std::string_view text) {
  if (text.starts_with('\'') && SpreadsheetWouldChange(text.substr(1))) text.remove_prefix(1);
  return std::string(text);
}

std::string CutLegacyDn(std::string_view legacyExchangeDn, std::string_view alias) {
  const size_t cut = legacyExchangeDn.find(kLegacyDnCut);
  if (cut == std::string_view::npos || cut == 0) return std::string(legacyExchangeDn);
  const std::string_view site = legacyExchangeDn.substr(0, cut);
  if (LegacyDnOfColumn(site, alias) != legacyExchangeDn) return std::string(legacyExchangeDn);
  return std::string(site);
}

std::string LegacyDnOfColumn(std::string_view column, std::string_view alias) {
  if (column.empty() || qvnx::base::ToLower(column).find(kLegacyDnCut) != std::string::npos) {
    return std::string(column);
  }
  std::string value(column);
  value.append(kRecipientsTail).append(alias);
  return value;
}

std::string RemindersEnableColumn(std::string_view reminderSettings) {
  return reminderSettings.substr(0, reminderSettings.find(',')) == "0" ? "N" : "Y";
}

std::string RemindersFromDnColumn(std::string_view reminderSettings) {
  const size_t comma = reminderSettings.find(',');
  return comma == std::string_view::npos ? std::string() : std::string(reminderSettings.substr(comma + 1));
}

DeviceCsvRow DeviceCsvRowOf(const DeviceCsvContact& contact) {
  const device::DeviceRecord& r = contact.Record;
  const std::string reminders = contact.ReminderSettings.value_or("0,");
  DeviceCsvRow row;
  row.Container = contact.Container;
  row.LegacyDn = CutLegacyDn(contact.LegacyExchangeDn, contact.Alias);
  row.DisplayName = contact.DisplayName;
  row.Alias = contact.Alias;
  row.Type = r.Type;
  row.TwoWay = YesNo(r.TwoWay);
  row.Service = r.Service;
  row.AccessList = r.AccessList;
  row.Pins = r.Pins;
  row.AlternatePins = r.AlternatePins;
  row.UseAlternatePins = YesNo(r.UseAlternatePins);
  row.LegacyMaxPageLength = r.LegacyMaxPageLength;
  row.Features = r.Features;
  row.Counter = r.Counter;
  row.WeekdayHours = device::FormatHourMask(r.WeekdayHours);
  row.WeekendHours = device::FormatHourMask(r.WeekendHours);
  row.RemindersEnable = RemindersEnableColumn(reminders);
  row.RemindersFromDn = RemindersFromDnColumn(reminders);
  return row;
}

DeviceListCsvLayout ReadDeviceListCsvHeader(std::string_view header) {
  constexpr std::string_view kDn = "DistinguishedName";
  constexpr std::string_view kDnAndLegacyDn = "DistinguishedName,LegacyDN";
  DeviceListCsvLayout layout;
  layout.HasDnColumn = header.size() > kDn.size() && header.starts_with(kDn);
  layout.HasLegacyDnColumn = header.size() > kDnAndLegacyDn.size() && header.starts_with(kDnAndLegacyDn);
  return layout;
}

std::vector<std::string> SplitCsvLines(std::string_view contents) {
  std::vector<std::string> lines;
  while (!contents.empty()) {
    size_t lf = contents.find('\n');
    std::string_view line = contents.substr(0, lf);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (lf == std::string_view::npos) break;
    contents.remove_prefix(lf + 1);
  }
  return lines;
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool HasHighByte(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// Whether `text` is well-formed UTF-8 (shortest forms, no surrogates, at most U+10FFFF).
bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t len = qvnx::base::Utf8SequenceLength(lead);
    if (lead >= 0x80 && len == 1) return false;
    if (i + len > text.size()) return false;
    uint32_t cp = len == 1 ? lead : lead & (0xFFu >> (len + 1));
    for (size_t k = 1; k < len; ++k) {
      const unsigned char c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (len > 1 && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
    i += len;
  }
  return true;
}

// The programs' Windows-1252 form of one value of the file; false when it has a character that
// Windows-1252 cannot hold (or, in a file marked UTF-8, is not UTF-8).
bool DecodeValue(std::string_view raw, bool utf8File, std::string& out) {
  if (!HasHighByte(raw) || (!utf8File && !IsUtf8(raw))) {
    out.assign(raw);
    return true;
  }
  out = qvnx::base::Utf8ToAnsi(raw);
  return qvnx::base::AnsiToUtf8(out) == raw;
}

// The fields a device record must have: the layout's leading columns and columns 3 to 16; columns 17
// and 18 may follow.
int MinimumColumns(const DeviceListCsvLayout& layout) {
  return (layout.HasDnColumn ? 1 : 0) + (layout.HasLegacyDnColumn ? 1 : 0) + kRemindersEnableColumn - 2;
}

// Fills the row from a record's fields; the error text when they do not read as the layout's columns.
std::string RowOfRecord(const CsvRecord& record, const DeviceListCsvLayout& layout, bool utf8File,
                        DeviceCsvRow& row) {
  if (!record.Error.empty()) return record.Error;
  const int minimum = MinimumColumns(layout);
  const int count = static_cast<int>(record.Fields.size());
  if (count < minimum || count > minimum + 2) {
    return qvnx::base::Format("the line has %d columns where %d to %d were expected", count, minimum, minimum + 2);
  }
  int column = layout.HasDnColumn ? kDnColumn : kLegacyDnColumn + 1;
  for (int i = 0; i < count; ++i, ++column) {
    if (column == kLegacyDnColumn && !layout.HasLegacyDnColumn) ++column;
    std::string text;
    if (!DecodeValue(record.Fields[i], utf8File, text)) {
      return qvnx::base::Format("column %d holds characters that the device list cannot hold", i + 1);
    }
    row.*kColumns[column].Value = TextUnmark(text);
  }
  row.HasRemindersEnable = count > minimum;
  row.HasRemindersFromDn = count > minimum + 1;
  return {};
}

std::string HeaderText(const CsvRecord& record) {
  std::string header;
  for (const std::string& field : record.Fields) {
    if (!header.empty()) header += ',';
    header += field;
  }
  return header;
}

}  // namespace

DeviceListCsvText ReadDeviceListCsv(std::string_view contents) {
  DeviceListCsvText list;
  const bool utf8File = contents.starts_with(kByteOrderMark);
  if (utf8File) contents.remove_prefix(kByteOrderMark.size());
  const std::vector<CsvRecord> records = SplitCsvRecords(contents);
  if (records.empty()) return list;
  list.Layout = ReadDeviceListCsvHeader(HeaderText(records.front()));
  for (size_t i = 1; i < records.size(); ++i) {
    const CsvRecord& record = records[i];
    if (record.Empty()) continue;
    DeviceCsvLine line;
    line.LineNumber = record.LineNumber;
    line.Error = RowOfRecord(record, list.Layout, utf8File, line.Row);
    if (!line.Error.empty()) line.Row = DeviceCsvRow{};
    list.Devices.push_back(std::move(line));
  }
  return list;
}

DeviceCsvRow ReadDeviceCsvLine(std::string_view text, const DeviceListCsvLayout& layout) {
  DeviceCsvRow row;
  const std::vector<CsvRecord> records = SplitCsvRecords(text);
  if (records.size() != 1 || !RowOfRecord(records.front(), layout, false, row).empty()) return DeviceCsvRow{};
  return row;
}

}  // namespace csv
