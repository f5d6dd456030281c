#pragma once
// Modems.dat: the modem types offered by the "Modem Configuration" dialog, one per line, in the
// directory that the share "QuorvaneEX" of the connector's computer exports. A line is the type, ","
// and the modem's initialization string (which may hold further commas); a line without "," is an
// empty type with the whole line as its init string. Lines end with a newline (CR LF or LF); the last
// line may lack it. A line of more than 198 characters is read in pieces of 199, each piece a line of
// its own, as the file always has been read.
//
// The snap-in only reads the file, sharing it with other readers (platform/share, deny-write).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvnxadmin {

struct ModemType {
  int line = 0;  // 1 for the first line
  std::string type;
  std::string init_string;
};

// "\\" + computer + "\QuorvaneEX\Modems.dat".
std::string ModemsDatPath(std::string_view computer_name);

// The lines of a Modems.dat text. A "~" in a type or init string is dropped: the configuration joins
// the configured modems' parts with "~".
std::vector<ModemType> ParseModemsDat(std::string_view text);

// Reads and parses the file. ERROR_SUCCESS, or the share layer's code when it cannot be opened or read
// (the list is then empty).
uint32_t ReadModemsDat(std::string_view unc_path, std::vector<ModemType>& out);

}  // namespace qvnxadmin
