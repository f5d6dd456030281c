/*
 * Turns the text of a Modems.dat file into numbered modem types. ReadModemsDat fetches the text
 * through the share layer and passes it to ParseModemsDat, which cuts it into lines and long lines
 * into pieces; AddLine makes one record of each. Empty lines also become records, so the numbers
 * follow the pieces read.
 */
#include "QVNXAdmin/pages/modems_dat.h"

#include <algorithm>

#include "platform/base/win32_error.h"
#include "platform/share/share_file.h"

namespace qvnxadmin {

namespace {

constexpr size_t kPiece = 199;  // the reading buffer of 200 bytes with its terminator

void DropTildes(std::string& s) { s.erase(std::remove(s.begin(), s.end(), '~'), s.end()); }

void AddLine(std::string_view line, std::vector<ModemType>& out) {
  ModemType m;
  m.line = static_cast<int>(out.size()) + 1;
  // Only the first comma separates: "A,B,C" gives the type "A" and the init string "B,C".
  size_t comma = line.find(',');
  if (comma == std::string_view::npos) {
    m.init_string.assign(line);
  } else {
    m.type.assign(line.substr(0, comma));
    m.init_string.assign(line.substr(comma + 1));
  }
  DropTildes(m.type);
  DropTildes(m.init_string);
  out.push_back(std::move(m));
}

}  // namespace

std::string ModemsDatPath(std::string_view computer_name) {
  return "\\\\" + std::string(computer_name) + "\\QuorvaneEX\\Modems.dat";
}

std::vector<ModemType> ParseModemsDat(std::string_view text) {
  std::vector<ModemType> out;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    bool ended = nl != std::string_view::npos;
    std::string_view line = text.substr(0, ended ? nl : text.size());
    text.remove_prefix(ended ? nl + 1 : text.size());
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A long line comes in pieces of 199; the newline after a full last piece reads as an empty line.
    while (line.size() >= kPiece) {
      AddLine(line.substr(0, kPiece), out);
      line.remove_prefix(kPiece);
      // Without a newline, a text of exactly 199 characters ends here with one record; with one,
      // the empty rest is added as a second. A line of 250 gives pieces of 199 and 51.
      if (line.empty() && !ended) return out;
    }
    AddLine(line, out);
  }
  return out;
}

uint32_t ReadModemsDat(std::string_view unc_path, std::vector<ModemType>& out) {
  out.clear();
  std::string text;
  uint32_t rc = qvnx::share::ReadShareFile(unc_path, text);
  if (rc != ERROR_SUCCESS) return rc;
  out = ParseModemsDat(text);
  return ERROR_SUCCESS;
}

}  // namespace qvnxadmin
