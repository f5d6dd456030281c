/*
 * Holds the one ordered table that ties each line of the settings text to its type, its first
 * version, its registry subkey and the structure member it fills. Small constexpr builders make
 * the entries, so that the type and the member pointer of an entry agree. The parser relies on the
 * order, because a line has no name in the text and is known only by its position. Static
 * assertions check the count and the numbering when the code is compiled.
 */
#include "common/config/connector_config_table.h"

#include <array>

namespace config {

namespace {

using C = ConnectorConfig;
using G = VersionGate;
using K = StandaloneKey;

// Sets only the flag pointer and leaves the other two null. The parser and the builder choose a
// pointer by the field type and use it without a null check, so type and pointer must match in
// each entry.
constexpr ConfigLine Flag(int line, const char* key, G gate, K reg, bool C::*m) {
  return {line, key, FieldType::kFlag, gate, reg, m, nullptr, nullptr};
}
constexpr ConfigLine Number(int line, const char* key, G gate, K reg, int32_t C::*m) {
  return {line, key, FieldType::kNumber, gate, reg, nullptr, m, nullptr};
}
// The last parameter lets directories and the password share the text pointer while the type
// selects their special handling.
constexpr ConfigLine Text(int line, const char* key, G gate, K reg, std::string C::*m,
                          FieldType type = FieldType::kText) {
  return {line, key, type, gate, reg, nullptr, nullptr, m};
}
// Has no member pointer, as the hour and the minute are two halves of one time value; code that
// walks the table must test the type first.
constexpr ConfigLine Export(int line, const char* key, FieldType type) {
  return {line, key, type, G::kFrom70, K::kNone, nullptr, nullptr, nullptr};
}

constexpr std::array kLines = {
    Text(1, "ServerName", G::kAll, K::kNone, &C::ServerName),
    Text(2, "Reserved", G::kAll, K::kNone, &C::Reserved),
    Text(3, "SignatureSeparator", G::kAll, K::kNone, &C::SignatureSeparator),
    Text(4, "RetryCounter", G::kAll, K::kGeneral, &C::RetryCounter),
    Flag(5, "IncludeFrom", G::kAll, K::kNone, &C::IncludeFrom),
    Flag(6, "IncludeSubject", G::kAll, K::kNone, &C::IncludeSubject),
    Number(7, "MaxTextMessagesPerMessage", G::kAll, K::kGeneral, &C::MaxTextMessagesPerMessage),
    Text(8, "AreaCode", G::kAll, K::kModems, &C::AreaCode),
    Text(9, "DialingPrefix", G::kAll, K::kModems, &C::DialingPrefix),
    Text(10, "ModemTypeList", G::kAll, K::kNone, &C::ModemTypeList),
    Text(11, "PortList", G::kAll, K::kModems, &C::PortList),
    Text(12, "InitStringList", G::kAll, K::kModems, &C::InitStringList),
    Flag(13, "Enable", G::kAll, K::kLogging, &C::Enable),
    Flag(14, "NewFile", G::kAll, K::kLogging, &C::NewFile),
    Flag(15, "LimitNumber", G::kAll, K::kLogging, &C::LimitNumber),
    Flag(16, "LimitSize", G::kAll, K::kLogging, &C::LimitSize),
    Text(17, "Directory", G::kAll, K::kLogging, &C::Directory, FieldType::kDirectory),
    Number(18, "Format", G::kAll, K::kLogging, &C::Format),
    Number(19, "Style", G::kAll, K::kLogging, &C::Style),
    Number(20, "Interval", G::kAll, K::kLogging, &C::Interval),
    Number(21, "MaximumNumber", G::kAll, K::kLogging, &C::MaximumNumber),
    Number(22, "MaximumSize", G::kAll, K::kLogging, &C::MaximumSize),
    Text(23, "MessageFormat", G::kNot50, K::kGeneral, &C::MessageFormat),
    Number(24, "HeartbeatInterval", G::kFrom70, K::kNone, &C::HeartbeatInterval),
    Export(25, "AutoExportHour", FieldType::kExportHour),
    Export(26, "AutoExportMinute", FieldType::kExportMinute),
    Flag(27, "ProgressLogging", G::kFrom70, K::kLogging, &C::ProgressLogging),
    Text(28, "ProgressLoggingDirectory", G::kFrom70, K::kLogging, &C::ProgressLoggingDirectory,
         FieldType::kDirectory),
    Text(29, "NdrText", G::kFrom70, K::kNone, &C::NdrText),
    Flag(30, "SendNdrOnFailure", G::kFrom70, K::kNone, &C::SendNdrOnFailure),
    Text(31, "InvalidAddressNdrText", G::kFrom70, K::kNone, &C::InvalidAddressNdrText),
    Flag(32, "RemindersEnabled", G::kFrom90, K::kNone, &C::RemindersEnabled),
    Text(33, "RemindersAccount", G::kFrom90, K::kNone, &C::RemindersAccount),
    Text(34, "RemindersPassword", G::kFrom90, K::kNone, &C::RemindersPassword, FieldType::kSecret),
    Number(35, "RemindersScanInterval", G::kFrom90, K::kNone, &C::RemindersScanInterval),
    Text(36, "ReminderTemplate", G::kFrom90, K::kNone, &C::ReminderTemplate),
    Flag(37, "SMTPLogging", G::kFrom100, K::kLogging, &C::SMTPLogging),
    Text(38, "SMTPLoggingDirectory", G::kFrom100, K::kLogging, &C::SMTPLoggingDirectory,
         FieldType::kDirectory),
};

static_assert(kLines.size() == 38);
constexpr bool NumberedInOrder() {
  for (size_t i = 0; i < kLines.size(); ++i) {
    if (kLines[i].line != static_cast<int>(i) + 1) return false;
  }
  return true;
}
static_assert(NumberedInOrder(), "lines 1 to 38, in order");

}  // namespace

std::span<const ConfigLine> ConnectorConfigLines() { return kLines; }

// The comparison is exact, so an empty or unknown version such as "5.1" gets rank 4 and is read
// with all the lines, as far as the text goes.
int VersionRank(std::string_view version) {
  if (version == "5.0") return 0;
  if (version == "6.0") return 1;
  if (version == "7.0" || version == "8.0") return 2;
  if (version == "9.0") return 3;
  return 4;
}

const char* StandaloneKeyName(StandaloneKey key) {
  switch (key) {
    case StandaloneKey::kGeneral: return "General";
    case StandaloneKey::kModems: return "Modems";
    case StandaloneKey::kLogging: return "Logging";
    case StandaloneKey::kNone: break;
  }
  return nullptr;
}

}  // namespace config
