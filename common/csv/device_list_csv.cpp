#include "common/csv/device_list_csv.h"

#include "common/csv/csv_records.h"
#include "common/csv/text_mark.h"
#include "common/device/access_entry.h"
#include "common/device/device_values.h"
#include "platform/base/cp1252.h"
#include "platform/base/strings.h"

namespace csv {

namespace {

// What a column holds; the reader refuses a line whose column does not fit (a missing or extra ","
// shifts the columns after it, and a shifted line must not become a device).
enum class ColumnKind {
  kText,
  kYesNo,       // "Yes", "No", "Y", "N" in any case, or empty (No)
  kYN,          // the same, written "Y" / "N"
  kDecimal,     // an optional "-" and decimal digits, or empty
  kFeatures,    // decimal, or Yes / No (the import writes 1 / 0)
  kMask,        // hexadecimal (an optional "0x"), at most 24 bits: one bit an hour
  kAccessList,  // text; a WCTP path with "/" as typed (the directory's record writes "(47)")
};

// The list's columns, declared once: the header, the writer and the reader all follow this table.
struct Column {
  const char* Header;
  bool Quoted;
  std::string DeviceCsvRow::*Value;
  ColumnKind Kind;
};

constexpr Column kColumns[kDeviceListCsvColumns] = {
    {"DistinguishedName", true, &DeviceCsvRow::Container, ColumnKind::kText},
    {"LegacyDN", true, &DeviceCsvRow::LegacyDn, ColumnKind::kText},
    {"Display Name", true, &DeviceCsvRow::DisplayName, ColumnKind::kText},
    {"Alias", true, &DeviceCsvRow::Alias, ColumnKind::kText},
    {"Type", false, &DeviceCsvRow::Type, ColumnKind::kText},
    {"2-Way", false, &DeviceCsvRow::TwoWay, ColumnKind::kYesNo},
    {"Service", true, &DeviceCsvRow::Service, ColumnKind::kText},
    {"Access List", true, &DeviceCsvRow::AccessList, ColumnKind::kAccessList},
    {"PIN", false, &DeviceCsvRow::Pins, ColumnKind::kText},
    {"Alternate PIN", false, &DeviceCsvRow::AlternatePins, ColumnKind::kText},
    {"Use Alternate PIN", false, &DeviceCsvRow::UseAlternatePins, ColumnKind::kYesNo},
    {"Legacy Maximum Page Length", false, &DeviceCsvRow::LegacyMaxPageLength, ColumnKind::kDecimal},
    {"Features", false, &DeviceCsvRow::Features, ColumnKind::kFeatures},
    {"Counter", false, &DeviceCsvRow::Counter, ColumnKind::kDecimal},
    {"Weekday Time Restrictions", false, &DeviceCsvRow::WeekdayHours, ColumnKind::kMask},
    {"Weekend Time Restrictions", false, &DeviceCsvRow::WeekendHours, ColumnKind::kMask},
    {"RemindersEnable", false, &DeviceCsvRow::RemindersEnable, ColumnKind::kYN},
    {"RemindersFromDN", true, &DeviceCsvRow::RemindersFromDn, ColumnKind::kText},
};

constexpr std::string_view kLegacyDnCut = "/cn=";
constexpr std::string_view kRecipientsTail = "/cn=Recipients/cn=";

constexpr int kDnColumn = 0;
constexpr int kLegacyDnColumn = 1;
constexpr int kRemindersEnableColumn = 16;
constexpr int kRemindersFromDnColumn = 17;

// A WCTP path as people type it, in the form EncodeWctpPath (the device page's reading) gives back
// exactly: "(47)" written "/", and one "/" more in front of a path that then begins with "/".
std::string TypedWctpPath(std::string_view stored) {
  const std::string typed = device::DecodeWctpPath(stored);
  return typed.starts_with('/') ? "/" + typed : typed;
}

// TextMark(value), quotes doubled: a quoted column is always quoted, a bare one when it holds what
// would end or split its field.
void AppendValue(std::string& out, std::string_view value, bool quoted) {
  quoted = quoted || value.find_first_of(",\"\r\n") != std::string_view::npos;
  if (quoted) out += '"';
  if (TextMarkNeeded(value)) out += '\'';
  for (size_t quote = value.find('"'); quote != std::string_view::npos; quote = value.find('"')) {
    out.append(value.substr(0, quote + 1)).append(1, '"');
    value.remove_prefix(quote + 1);
  }
  out.append(value);
  if (quoted) out += '"';
}

const char* YesNo(bool flag) { return flag ? "Yes" : "No"; }

std::string HeaderText(const CsvRecord& record) {
  std::string header;
  for (const std::string& field : record.Fields) {
    if (!header.empty()) header += ',';
    header += field;
  }
  return header;
}

DeviceListCsvLayout LayoutOfHeader(const CsvRecord& record) {
  constexpr std::string_view kDn = "DistinguishedName";
  constexpr std::string_view kDnAndLegacyDn = "DistinguishedName,LegacyDN";
  const std::string header = HeaderText(record);
  DeviceListCsvLayout layout;
  layout.HasDnColumn = header.size() > kDn.size() && header.starts_with(kDn);
  layout.HasLegacyDnColumn = header.size() > kDnAndLegacyDn.size() && header.starts_with(kDnAndLegacyDn);
  layout.Columns = static_cast<int>(record.Fields.size());
  return layout;
}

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
    if (c.Kind == ColumnKind::kAccessList) {
      AppendValue(out, device::MapWctpPaths(row.*c.Value, TypedWctpPath), c.Quoted);
    } else {
      AppendValue(out, row.*c.Value, c.Quoted);
    }
  }
  out += kCsvLineEnd;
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
  const std::vector<CsvRecord> records = SplitCsvRecords(header);
  return records.empty() ? DeviceListCsvLayout{} : LayoutOfHeader(records.front());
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

// The five bytes that Windows-1252 leaves undefined: no character of the programs' texts.
constexpr std::string_view kUndefinedBytes = "\x81\x8D\x8F\x90\x9D";

// The programs' Windows-1252 form of one value of the file; false when it has a character that
// Windows-1252 cannot hold (or, in a file read as UTF-8, is not UTF-8).
bool DecodeValue(std::string_view raw, bool utf8File, std::string& out) {
  if (!utf8File || ClassifyTextBytes(raw) == TextBytes::kAscii) {
    out.assign(raw);
  } else {
    out = qvnx::base::Utf8ToAnsi(raw);
    if (qvnx::base::AnsiToUtf8(out) != raw) return false;
  }
  return out.find_first_of(kUndefinedBytes) == std::string::npos;
}

bool IsFlag(std::string_view v) {
  using qvnx::base::EqualsNoCase;
  return v.empty() || EqualsNoCase(v, "Yes") || EqualsNoCase(v, "No") || EqualsNoCase(v, "Y") || EqualsNoCase(v, "N");
}

bool IsDecimal(std::string_view v) {
  if (v.starts_with('-')) v.remove_prefix(1);
  return v.empty() || v.find_first_not_of("0123456789") == std::string_view::npos;
}

// Hexadecimal digits (after an optional "0x") whose value fits in 24 bits.
bool IsHourMask(std::string_view v) {
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) v.remove_prefix(2);
  if (v.empty() || v.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) return false;
  v.remove_prefix(std::min(v.find_first_not_of('0'), v.size() - 1));
  return v.size() <= 6;
}

bool Fits(ColumnKind kind, std::string_view v) {
  switch (kind) {
    case ColumnKind::kYesNo:
    case ColumnKind::kYN:
      return IsFlag(v);
    case ColumnKind::kDecimal:
      return v != "-" && IsDecimal(v);
    case ColumnKind::kFeatures:
      return v != "-" && (IsDecimal(v) || IsFlag(v));
    case ColumnKind::kMask:
      return IsHourMask(v);
    default:
      return true;
  }
}

const char* KindText(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::kYesNo:
      return "Yes or No";
    case ColumnKind::kYN:
      return "Y or N";
    case ColumnKind::kDecimal:
      return "a decimal number";
    case ColumnKind::kFeatures:
      return "a decimal number, Yes or No";
    case ColumnKind::kMask:
      return "a hexadecimal hour mask of at most 24 bits (ffffff)";
    default:
      return "";
  }
}

// The column's value from its text in the list: the apostrophe taken off, a WCTP path's "/" stored.
std::string StoredValue(const Column& column, std::string_view text) {
  std::string value = TextUnmark(text);
  if (column.Kind == ColumnKind::kAccessList) value = device::MapWctpPaths(value, device::EncodeWctpPath);
  return value;
}

// The fields a device record must have: the layout's leading columns and columns 3 to 16; columns 17
// and 18 may follow.
int MinimumColumns(const DeviceListCsvLayout& layout) {
  return (layout.HasDnColumn ? 1 : 0) + (layout.HasLegacyDnColumn ? 1 : 0) + kRemindersEnableColumn - 2;
}

// Why a record of `count` fields is not a device line of the layout; "" when it is. Without a header
// (Columns 0) a line may leave out column 18, or both 17 and 18.
std::string ColumnCountError(int count, const DeviceListCsvLayout& layout) {
  const int minimum = MinimumColumns(layout);
  if (layout.Columns == 0) {
    if (count >= minimum && count <= minimum + 2) return {};
    return qvnx::base::Format("the line has %d columns where %d to %d were expected", count, minimum, minimum + 2);
  }
  if (layout.Columns < minimum || layout.Columns > minimum + 2) {
    return qvnx::base::Format("the header line has %d columns where %d to %d were expected", layout.Columns,
                              minimum, minimum + 2);
  }
  if (count != layout.Columns) {
    return qvnx::base::Format("the line has %d columns where the header has %d", count, layout.Columns);
  }
  return {};
}

// The error text when a column of the filled row does not hold what its kind asks for. A deletion
// uses only the container and the display name: its other columns are not looked at. A line that names
// no device (a row a spreadsheet left blank) is not looked at either: the import refuses it for that.
std::string CheckColumnKinds(const DeviceCsvRow& row) {
  if (qvnx::base::EqualsNoCase(row.Service, "delete")) return {};
  if (row.Container.empty() && row.DisplayName.empty() && row.Alias.empty()) return {};
  for (const Column& c : kColumns) {
    if (!Fits(c.Kind, row.*c.Value)) {
      return qvnx::base::Format("the column \"%s\" does not hold %s", c.Header, KindText(c.Kind));
    }
  }
  return {};
}

// Fills the row from a record's fields; the error text when they do not read as the layout's columns.
std::string RowOfRecord(const CsvRecord& record, const DeviceListCsvLayout& layout, bool utf8File,
                        DeviceCsvRow& row) {
  if (!record.Error.empty()) return record.Error;
  const int count = static_cast<int>(record.Fields.size());
  if (std::string error = ColumnCountError(count, layout); !error.empty()) return error;
  const int minimum = MinimumColumns(layout);
  int column = layout.HasDnColumn ? kDnColumn : kLegacyDnColumn + 1;
  for (int i = 0; i < count; ++i, ++column) {
    if (column == kLegacyDnColumn && !layout.HasLegacyDnColumn) ++column;
    const Column& c = kColumns[column];
    const std::string& raw = record.Fields[i];
    if (raw.find('\0') != std::string::npos) {
      return qvnx::base::Format("the column \"%s\" holds a NUL byte", c.Header);
    }
    std::string text;
    if (!DecodeValue(raw, utf8File, text)) {
      return qvnx::base::Format("the column \"%s\" holds characters that the device list cannot hold", c.Header);
    }
    row.*c.Value = StoredValue(c, text);
  }
  row.HasRemindersEnable = count > minimum;
  row.HasRemindersFromDn = count > minimum + 1;
  return CheckColumnKinds(row);
}

// The list's encoding, decided for the whole text (one value alone cannot tell): a byte-order mark
// (taken off) makes it UTF-8; without one it is UTF-8 only when all of it is, else Windows-1252.
bool TakeEncoding(std::string_view& contents) {
  if (contents.starts_with(kByteOrderMark)) {
    contents.remove_prefix(kByteOrderMark.size());
    return true;
  }
  return ClassifyTextBytes(contents) == TextBytes::kUtf8;
}

// One device of the list from its record.
DeviceCsvLine LineOfRecord(const CsvRecord& record, const DeviceListCsvLayout& layout, bool utf8File) {
  DeviceCsvLine line;
  line.LineNumber = record.LineNumber;
  line.Error = RowOfRecord(record, layout, utf8File, line.Row);
  if (line.Error.empty()) return line;
  line.Row = DeviceCsvRow{};
  if (record.LastLineNumber > record.LineNumber) {
    line.Error += qvnx::base::Format(" (the device's values run on to line %d)", record.LastLineNumber);
  }
  return line;
}

}  // namespace

TextBytes ClassifyTextBytes(std::string_view text) {
  bool high = false;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t len = qvnx::base::Utf8SequenceLength(lead);
    if (lead >= 0x80 && len == 1) return TextBytes::kNotUtf8;
    if (i + len > text.size()) return TextBytes::kNotUtf8;
    uint32_t cp = len == 1 ? lead : lead & (0xFFu >> (len + 1));
    for (size_t k = 1; k < len; ++k) {
      const unsigned char c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return TextBytes::kNotUtf8;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (len > 1 && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) return TextBytes::kNotUtf8;
    high = high || len > 1;
    i += len;
  }
  return high ? TextBytes::kUtf8 : TextBytes::kAscii;
}

DeviceListCsvText ReadDeviceListCsv(std::string_view contents) {
  DeviceListCsvText list;
  const bool utf8File = TakeEncoding(contents);
  const std::vector<CsvRecord> records = SplitCsvRecords(contents);
  if (records.empty()) return list;
  list.Layout = LayoutOfHeader(records.front());
  for (size_t i = 1; i < records.size(); ++i) {
    if (records[i].Empty()) continue;
    list.Devices.push_back(LineOfRecord(records[i], list.Layout, utf8File));
  }
  return list;
}

DeviceCsvRow ReadDeviceCsvLine(std::string_view text, const DeviceListCsvLayout& layout) {
  DeviceCsvRow row;
  const bool utf8File = TakeEncoding(text);
  const std::vector<CsvRecord> records = SplitCsvRecords(text);
  if (records.size() != 1 || !RowOfRecord(records.front(), layout, utf8File, row).empty()) return DeviceCsvRow{};
  return row;
}

}  // namespace csv
