#pragma once
// ConnectorConfig: the connector's settings as one text of CR LF-ended lines, kept on the connector
// object (delivEITs, or extensionName for version "5.0") and read by the connector service, written by
// the administration snap-in and by the setup library. Every program reads and writes it with the code
// of this file, which derives both directions from the one line table in connector_config_table.h.
//
// Reading (ParseConnectorConfig) applies the lines over what the structure already holds, so a caller
// first sets the defaults (DefaultConnectorConfig) and a text that ends early leaves the rest at them.
// Line 0 is the version; the version decides which lines are read (the table's gates). Flags are on
// only for the exact text "1"; numbers are read as the C runtime's atoi reads them; texts as they stand.
// Lines 25 and 26 are the hour and minute of the daily device export.
//
// Writing (BuildConnectorConfig) always gives version "10.0" with all 38 lines, each ended by CR LF.
// CR and LF inside a text member are dropped, so no member can shift the lines after it.
//
// The reminder password (line 34) is held here in plain text and stored protected (see
// reminder_password.h). Callers must never trace, log or report it.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/hresult.h"

namespace config {

inline constexpr const char* kConfigVersion = "10.0";
inline constexpr const char* kDefaultMessageFormat = "From %f Sub:%s Msg:%m";
inline constexpr const char* kDefaultNdrText =
    "The text message send failed.  Administrator: The application event log on the Quorvane/ex server "
    "will detail the failure.";
inline constexpr const char* kDefaultInvalidAddressNdrText =
    "The format of the email address for the text messaging device is not valid.";
inline constexpr const char* kDefaultReminderTemplate = "%H:%M%P-%h:%m%p - %s";

struct ConnectorConfig {
  std::string Version;  // the version line as read; empty for defaults
  std::string ServerName;
  std::string Reserved;  // line 2: not used, carried as read
  std::string SignatureSeparator;
  std::string RetryCounter = "5";
  bool IncludeFrom = true;
  bool IncludeSubject = true;
  int32_t MaxTextMessagesPerMessage = 5;
  std::string AreaCode;
  std::string DialingPrefix;
  std::string ModemTypeList;
  std::string PortList;
  std::string InitStringList;
  bool Enable = true;
  bool NewFile = false;
  bool LimitNumber = false;
  bool LimitSize = false;
  std::string Directory;
  int32_t Format = 0;
  int32_t Style = 1;
  int32_t Interval = 0;
  int32_t MaximumNumber = 1;
  int32_t MaximumSize = 100;
  std::string MessageFormat = kDefaultMessageFormat;
  int32_t HeartbeatInterval = 0;
  // Local time of 1 January 2000 at the export's hour and minute; 0 when the daily export is off.
  time_t AutoExportTime = 0;
  bool ProgressLogging = false;
  std::string ProgressLoggingDirectory;
  std::string NdrText = kDefaultNdrText;
  bool SendNdrOnFailure = true;
  std::string InvalidAddressNdrText = kDefaultInvalidAddressNdrText;
  bool RemindersEnabled = false;
  std::string RemindersAccount;
  std::string RemindersPassword;  // plain; a secret
  // The stored line 34 when it is in the protected form but could not be decrypted here (no key, or a
  // key of another machine). While RemindersPassword is empty, a build writes this line back unchanged,
  // so a writer that cannot read the password does not lose it. Whoever sets a new password clears it.
  std::string RemindersPasswordUnreadable;
  int32_t RemindersScanInterval = 10;
  std::string ReminderTemplate = kDefaultReminderTemplate;
  bool SMTPLogging = false;
  std::string SMTPLoggingDirectory;

  bool operator==(const ConnectorConfig&) const = default;
};

// The defaults of every member; the three directories are `program_directory`.
ConnectorConfig DefaultConnectorConfig(std::string_view program_directory);

// What a parse did besides filling the members.
struct ParseReport {
  int lines_applied = 0;      // setting lines taken (the version line not counted)
  bool password_unreadable = false;  // line 34 was protected and could not be decrypted
};

// Applies the lines of `text` to `config` (see the top of this file). A text without any CR LF changes
// nothing. For version "5.0" the message format follows from IncludeFrom and IncludeSubject. Directory
// settings that name the Windows program directory ("C:\Program Files\QuorvaneEX" or "...SV") become
// `program_directory`. Never fails: an unreadable protected password leaves RemindersPassword empty and
// keeps the stored line in RemindersPasswordUnreadable.
ParseReport ParseConnectorConfig(std::string_view text, std::string_view program_directory,
                                 ConnectorConfig& config);

// The same, but every directory setting is kept as the text stands (no mapping): for editors that write
// the text back for a service on whichever machine, such as the administration snap-in.
ParseReport ParseConnectorConfigAsStored(std::string_view text, ConnectorConfig& config);

// The "10.0" text of `config`. Fails (and leaves `text` empty) only when a non-empty reminder password
// cannot be protected; the result is then that of ProtectReminderPassword. The password is never
// written in plain text.
HRESULT BuildConnectorConfig(const ConnectorConfig& config, std::string& text);

// When `text` holds a CR LF: `line` becomes the text before the first CR LF, that part and the CR LF are
// removed from `text`, and the result is true. Otherwise `text` becomes empty, `line` is unchanged and
// the result is false.
bool GetNextConfigLine(std::string& text, std::string& line);

// Whether a stored text is one that delivEITs carries: it begins with "6.0", "7.0", "8.0", "9.0" (first
// three characters) or "10.0" (first four).
bool IsCarriedConfigText(std::string_view text);

// The configuration text of a connector object: the extensionName value when there is one, replaced by
// every delivEITs value (bytes as characters, in the attribute's order) that IsCarriedConfigText
// accepts; so the last such value wins. Empty when neither gives a text. A writer that carries a
// configuration into a new object passes no extensionName, so a "5.0" text is never carried.
std::string SelectConfigText(const std::optional<std::string>& extension_name,
                             const std::vector<std::string>& deliv_eits);

// A directory setting with the Windows program directory ("C:\Program Files\QuorvaneEX" or "...SV", any
// case, optionally followed by "\" and a relative path) turned into `program_directory` (the relative
// path joined with "/"); any other text unchanged.
std::string MapWindowsProgramDirectory(std::string_view directory, std::string_view program_directory);

// The "5.0" message format for the two include flags.
const char* MessageFormatForFlags(bool include_from, bool include_subject);

// A flag line: on only when it is exactly "1". A number line: leading blanks, an optional sign, decimal
// digits up to the first other character; 0 when there are none.
bool ReadConfigFlag(std::string_view line);
int32_t ReadConfigNumber(std::string_view line);

}  // namespace config
