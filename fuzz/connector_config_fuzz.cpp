// The connector's configuration text, as the service, the snap-in and the setup library read it from
// the connector object.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "common/config/connector_config.h"
#include "common/config/export_time.h"
#include "fuzz/fuzz_check.h"
#include "platform/base/strings.h"

using namespace config;

namespace {

constexpr std::string_view kProgramDirectory = "/opt/quorvane";

std::string WithoutLineBreaks(std::string s) {
  std::erase(s, '\r');
  std::erase(s, '\n');
  return s;
}

// The export time as its hour and minute give it back (an hour of 25 is 1 o'clock of a later day).
time_t ExportTimeOfDay(time_t time) {
  int32_t hour = 0, minute = 0;
  return SplitAutoExportTime(time, hour, minute) ? MakeAutoExportTime(hour, minute) : 0;
}

// What a built text must give back: texts without line breaks, the export time of day, and the
// password line as stored (no key here to protect a plain password with).
ConnectorConfig Expected(ConnectorConfig c) {
  c.Version = kConfigVersion;
  for (std::string* text : {&c.ServerName, &c.Reserved, &c.SignatureSeparator, &c.RetryCounter, &c.AreaCode,
                            &c.DialingPrefix, &c.ModemTypeList, &c.PortList, &c.InitStringList, &c.Directory,
                            &c.MessageFormat, &c.ProgressLoggingDirectory, &c.NdrText, &c.InvalidAddressNdrText,
                            &c.RemindersAccount, &c.RemindersPasswordUnreadable, &c.ReminderTemplate,
                            &c.SMTPLoggingDirectory}) {
    *text = WithoutLineBreaks(*text);
  }
  c.AutoExportTime = ExportTimeOfDay(c.AutoExportTime);
  return c;
}

bool NamesWindowsProgramDirectory(std::string_view directory) {
  for (std::string_view windows : {"C:\\Program Files\\QuorvaneEX", "C:\\Program Files\\QuorvaneSV"}) {
    if (qvnx::base::StartsWithNoCase(directory, windows) &&
        (directory.size() == windows.size() || directory[windows.size()] == '\\')) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No key file can be found (a protected password stays unreadable), and local time is fixed.
  setenv("QVNX_ROOT", "/nonexistent/qvnx-fuzz-root", 1);
  setenv("TZ", "UTC", 1);
  tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // The service's reading: no directory setting is left naming the Windows program directory.
  ConnectorConfig mapped = DefaultConnectorConfig(kProgramDirectory);
  ParseConnectorConfig(text, kProgramDirectory, mapped);
  for (const std::string* directory : {&mapped.Directory, &mapped.ProgressLoggingDirectory, &mapped.SMTPLoggingDirectory}) {
    FUZZ_CHECK(!NamesWindowsProgramDirectory(*directory));
  }

  // The editors' reading: what is read, built again, reads back the same (the password line as stored).
  ConnectorConfig stored = DefaultConnectorConfig(kProgramDirectory);
  const ParseReport report = ParseConnectorConfigAsStored(text, stored);
  FUZZ_CHECK(report.lines_applied <= 38);
  FUZZ_CHECK(stored.RemindersPassword.empty() || stored.RemindersPasswordUnreadable.empty());
  stored.RemindersPassword.clear();
  std::string built;
  FUZZ_CHECK(SUCCEEDED(BuildConnectorConfig(stored, built)));
  ConnectorConfig again = DefaultConnectorConfig("/elsewhere");
  FUZZ_CHECK(ParseConnectorConfigAsStored(built, again).lines_applied == 38);
  FUZZ_CHECK(again == Expected(stored));
  return 0;
}
