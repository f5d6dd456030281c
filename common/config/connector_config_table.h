#pragma once
// The line table of the ConnectorConfig text, declared once. Parsing and building (connector_config.cpp)
// and the standalone service's registry reading and defaults walk this table; nothing else lists the
// lines.

#include <cstdint>
#include <span>

#include "common/config/connector_config.h"

namespace config {

enum class FieldType {
  kFlag,          // "1" or "0"
  kNumber,        // decimal, "%i"
  kText,          // one line as it stands
  kDirectory,     // a text naming a directory (the Windows program directory maps to ours)
  kSecret,        // the reminder password: protected when written
  kExportHour,    // daily export hour; empty when the export is off
  kExportMinute,  // daily export minute; empty when the export is off
};

// Which versions carry a line. A version's rank: "5.0" 0, "6.0" 1, "7.0" and "8.0" 2, "9.0" 3, any
// other text ("10.0" and later) 4. A line is read when the rank is at least its gate.
enum class VersionGate : int { kAll = 0, kNot50 = 1, kFrom70 = 2, kFrom90 = 3, kFrom100 = 4 };

// Where the standalone service keeps the setting: a subkey of the service's Configuration key, or none.
enum class StandaloneKey { kNone, kGeneral, kModems, kLogging };

struct ConfigLine {
  int line;         // 1 to 38 (line 0 is the version)
  const char* key;  // the member's name; also the standalone registry value name
  FieldType type;
  VersionGate gate;
  StandaloneKey standalone;
  // The member: `flag` for kFlag, `number` for kNumber, `text` for the text kinds; none for the export
  // lines, which together make AutoExportTime.
  bool ConnectorConfig::*flag = nullptr;
  int32_t ConnectorConfig::*number = nullptr;
  std::string ConnectorConfig::*text = nullptr;
};

// Lines 1 to 38 in order.
std::span<const ConfigLine> ConnectorConfigLines();

// The rank of a version line (see VersionGate).
int VersionRank(std::string_view version);

// The name of a standalone registry subkey ("General", "Modems", "Logging"); nullptr for kNone.
const char* StandaloneKeyName(StandaloneKey key);

}  // namespace config
