/*
 * Reads the settings text into a ConnectorConfig and writes it back, both by walking the line
 * table, whose member pointers say where each line goes. A parse takes the version line first,
 * since its rank decides which table entries have a line in the text. It then consumes one line
 * per entry until the text runs out. A build ignores the gates and writes every entry. The export
 * time and the password need more than one line or member, so both directions handle them apart
 * from the plain fields.
 */
#include "common/config/connector_config.h"

#include "common/config/connector_config_table.h"
#include "common/config/export_time.h"
#include "common/config/reminder_password.h"
#include "platform/base/strings.h"

namespace config {

namespace {

// The Windows program directories that older writers put into the directory settings; both mean the
// program directory here.
constexpr std::string_view kWindowsProgramDirectories[] = {
    "C:\\Program Files\\QuorvaneEX",
    "C:\\Program Files\\QuorvaneSV",
};

std::string WithoutLineBreaks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

// Applies one line of a text kind; a null `program_directory` keeps directory texts as they stand.
void ApplyText(const ConfigLine& field, const std::string& line, const std::string_view* program_directory,
               ConnectorConfig& config, ParseReport& report) {
  std::string& member = config.*field.text;
  switch (field.type) {
    case FieldType::kDirectory:
      member = program_directory ? MapWindowsProgramDirectory(line, *program_directory) : line;
      break;
    case FieldType::kSecret:
      // Cleared first, so that a line kept by an earlier parse into the same structure does not
      // outlive a password that can now be read.
      config.RemindersPasswordUnreadable.clear();
      if (FAILED(UnprotectReminderPassword(line, member))) {
        member.clear();
        config.RemindersPasswordUnreadable = line;
        report.password_unreadable = true;
      }
      break;
    default:
      member = line;
      break;
  }
}

// The text of line 34 as it is to be stored.
[[nodiscard]] HRESULT StoredPassword(const ConnectorConfig& config, std::string& out) {
  // A plain password takes precedence over the kept line. The kept line is already in protected
  // form, so it goes back as it is and needs no key.
  if (config.RemindersPassword.empty()) {
    out = WithoutLineBreaks(config.RemindersPasswordUnreadable);
    return S_OK;
  }
  return ProtectReminderPassword(WithoutLineBreaks(config.RemindersPassword), out);
}

}  // namespace

ConnectorConfig DefaultConnectorConfig(std::string_view program_directory) {
  ConnectorConfig config;
  config.Directory = program_directory;
  config.ProgressLoggingDirectory = program_directory;
  config.SMTPLoggingDirectory = program_directory;
  return config;
}

std::string MapWindowsProgramDirectory(std::string_view directory, std::string_view program_directory) {
  for (std::string_view windows : kWindowsProgramDirectories) {
    if (!qvnx::base::StartsWithNoCase(directory, windows)) continue;
    std::string_view rest = directory.substr(windows.size());
    // The name must end here or go on with a backslash, so "C:\Program Files\QuorvaneEX2" is not
    // taken for the program directory.
    if (!rest.empty() && rest.front() != '\\') continue;
    while (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
    std::string mapped(program_directory);
    if (!rest.empty()) {
      // With "/opt/q" as the program directory, "C:\Program Files\QuorvaneEX\logs\a" becomes
      // "/opt/q/logs/a". The separator is added only when there is a relative path and the
      // directory does not already end in one.
      if (!mapped.ends_with('/')) mapped.push_back('/');
      for (char c : rest) mapped.push_back(c == '\\' ? '/' : c);
    }
    return mapped;
  }
  return std::string(directory);
}

namespace {

ParseReport ParseLines(std::string_view text, const std::string_view* program_directory, ConnectorConfig& config) {
  ParseReport report;
  // A working copy, because GetNextConfigLine removes each line it returns from the string it is
  // given.
  std::string rest(text);
  std::string line;
  if (!GetNextConfigLine(rest, line)) return report;
  config.Version = line;
  const int rank = VersionRank(line);

  // Minus one stands for an empty line; MakeAutoExportTime turns any negative part into 0, which
  // is off.
  int32_t export_hour = -1, export_minute = -1;
  int export_lines = 0;
  for (const ConfigLine& field : ConnectorConfigLines()) {
    // An entry above the rank is skipped before a line is taken, so it uses up no text. Taking the
    // line first would shift every later setting by one.
    if (rank < static_cast<int>(field.gate)) continue;
    // A last line without its CR LF is not applied; its member keeps the value it had before the
    // parse.
    if (!GetNextConfigLine(rest, line)) break;
    ++report.lines_applied;
    switch (field.type) {
      case FieldType::kFlag:
        config.*field.flag = ReadConfigFlag(line);
        break;
      case FieldType::kNumber:
        config.*field.number = ReadConfigNumber(line);
        break;
      case FieldType::kExportHour:
      case FieldType::kExportMinute:
        (field.type == FieldType::kExportHour ? export_hour : export_minute) =
            line.empty() ? -1 : ReadConfigNumber(line);
        // Counted so that a text with neither line, such as a "6.0" one, leaves AutoExportTime
        // alone, while a text that ends after the hour sets it to 0.
        ++export_lines;
        break;
      default:
        ApplyText(field, line, program_directory, config, report);
        break;
    }
  }
  // Both export lines make the time; one without the other leaves the export off.
  if (export_lines == 2) config.AutoExportTime = MakeAutoExportTime(export_hour, export_minute);
  else if (export_lines == 1) config.AutoExportTime = 0;

  if (rank == 0) config.MessageFormat = MessageFormatForFlags(config.IncludeFrom, config.IncludeSubject);
  return report;
}

}  // namespace

ParseReport ParseConnectorConfig(std::string_view text, std::string_view program_directory,
                                 ConnectorConfig& config) {
  return ParseLines(text, &program_directory, config);
}

ParseReport ParseConnectorConfigAsStored(std::string_view text, ConnectorConfig& config) {
  return ParseLines(text, nullptr, config);
}

HRESULT BuildConnectorConfig(const ConnectorConfig& config, std::string& text) {
  text.clear();
  std::string password;
  // The password is protected before any output is built, so a failure returns with the text still
  // empty and no half-written configuration.
  HRESULT hr = StoredPassword(config, password);
  if (FAILED(hr)) return hr;

  int32_t export_hour = 0, export_minute = 0;
  // When the export is off, both lines are still written but stay empty, which keeps the later
  // lines in their places; a parse reads the empty lines back as off.
  const bool exporting = SplitAutoExportTime(config.AutoExportTime, export_hour, export_minute);

  std::string out = std::string(kConfigVersion) + "\r\n";
  for (const ConfigLine& field : ConnectorConfigLines()) {
    switch (field.type) {
      case FieldType::kFlag:
        out += config.*field.flag ? "1" : "0";
        break;
      case FieldType::kNumber:
        out += std::to_string(config.*field.number);
        break;
      case FieldType::kExportHour:
        if (exporting) out += std::to_string(export_hour);
        break;
      case FieldType::kExportMinute:
        if (exporting) out += std::to_string(export_minute);
        break;
      case FieldType::kSecret:
        out += password;
        break;
      default:
        out += WithoutLineBreaks(config.*field.text);
        break;
    }
    out += "\r\n";
  }
  // The caller's string is filled only once the whole text is complete.
  text = std::move(out);
  return S_OK;
}

bool GetNextConfigLine(std::string& text, std::string& line) {
  size_t end = text.find("\r\n");
  if (end == std::string::npos) {
    text.clear();
    return false;
  }
  line.assign(text, 0, end);
  text.erase(0, end + 2);
  return true;
}

bool IsCarriedConfigText(std::string_view text) {
  // The first three characters are enough here, so "7.05" is accepted too. A text shorter than
  // that gives a shorter piece, which matches nothing.
  std::string_view head3 = text.substr(0, 3);
  return head3 == "6.0" || head3 == "7.0" || head3 == "8.0" || head3 == "9.0" || text.starts_with("10.0");
}

std::string SelectConfigText(const std::optional<std::string>& extension_name,
                             const std::vector<std::string>& deliv_eits) {
  std::string text = extension_name.value_or(std::string());
  for (const std::string& value : deliv_eits) {
    if (IsCarriedConfigText(value)) text = value;
  }
  return text;
}

const char* MessageFormatForFlags(bool include_from, bool include_subject) {
  if (include_from) return include_subject ? "From %f Sub:%s Msg:%m" : "From %f: %m";
  return include_subject ? "Sub:%s Msg:%m" : "%m";
}

bool ReadConfigFlag(std::string_view line) { return line == "1"; }

int32_t ReadConfigNumber(std::string_view line) { return qvnx::base::AtoI32(line); }

}  // namespace config
