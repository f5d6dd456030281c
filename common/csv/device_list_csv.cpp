#include "common/csv/device_list_csv.h"

#include "common/device/device_values.h"
#include "common/device/reminder_settings.h"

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

constexpr int kDnColumn = 0;
constexpr int kLegacyDnColumn = 1;
constexpr int kRemindersEnableColumn = 16;
constexpr int kRemindersFromDnColumn = 17;

void AppendValue(std::string& out, std::string_view value) {
  for (char c : value) {
    if (c != '\r' && c != '\n') out += c;
  }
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
  for (int i = 0; i < kDeviceListCsvColumns; ++i) {
    const Column& c = kColumns[i];
    if (i > 0) line += ',';
    if (c.Quoted) line += '"';
    AppendValue(line, row.*c.Value);
    if (c.Quoted) line += '"';
  }
  line += kCsvLineEnd;
  return line;
}

std::string CutLegacyDn(std::string_view legacyExchangeDn) {
  size_t cut = legacyExchangeDn.find("/cn=");
  if (cut == std::string_view::npos || cut == 0) return std::string(legacyExchangeDn);
  return std::string(legacyExchangeDn.substr(0, cut));
}

namespace {

// The value as every reader of it takes it: a value without "," is no setting and counts as "0,".
device::ReminderSettings ReadReminders(std::string_view reminderSettings) {
  device::ReminderSettings settings;
  device::ParseReminderSettings(reminderSettings, settings);
  return settings;
}

}  // namespace

std::string RemindersEnableColumn(std::string_view reminderSettings) {
  return ReadReminders(reminderSettings).OnlyWhenOutOfOffice ? "Y" : "N";
}

std::string RemindersFromDnColumn(std::string_view reminderSettings) {
  return ReadReminders(reminderSettings).UserDn;
}

DeviceCsvRow DeviceCsvRowOf(const DeviceCsvContact& contact) {
  const device::DeviceRecord& r = contact.Record;
  const std::string reminders = contact.ReminderSettings.value_or("0,");
  DeviceCsvRow row;
  row.Container = contact.Container;
  row.LegacyDn = CutLegacyDn(contact.LegacyExchangeDn);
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

void ReadCsvField(std::string& line, std::string& field) {
  if (line.empty() || line[0] != '"') {
    size_t comma = line.find(',');
    if (comma == std::string::npos) {
      field = std::move(line);
      line.clear();
      return;
    }
    field = line.substr(0, comma);
    line.erase(0, comma + 1);
    return;
  }
  size_t end = line.find("\",", 1);
  if (end == std::string::npos) {
    field = std::move(line);
    line.clear();
    return;
  }
  field = line.substr(1, end - 1);
  line.erase(0, end + 2);
}

DeviceCsvRow ReadDeviceCsvLine(std::string_view text, const DeviceListCsvLayout& layout) {
  std::string line(text);
  DeviceCsvRow row;
  for (int i = 0; i < kDeviceListCsvColumns; ++i) {
    if (i == kDnColumn && !layout.HasDnColumn) continue;
    if (i == kLegacyDnColumn && !layout.HasLegacyDnColumn) continue;
    if (i == kRemindersEnableColumn && line.empty()) {
      row.HasRemindersEnable = false;
      row.HasRemindersFromDn = false;
      break;
    }
    if (i == kRemindersFromDnColumn && line.empty()) {
      row.HasRemindersFromDn = false;
      break;
    }
    ReadCsvField(line, row.*kColumns[i].Value);
  }
  return row;
}

}  // namespace csv
