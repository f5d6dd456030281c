/*
 * Edits a profile-string text file as a list of lines and uses that to store the rows of the
 * gateway profile service. Each public read, write or removal takes the process-wide file lock,
 * loads the whole file, finds the section and then the key in it; a change is written back as a
 * whole file. Nothing is cached between calls, so the file itself is the only state.
 * WriteGatewayProfileService runs its constant table through WriteProfileString row by row,
 * filling in the home server and site where a row has no fixed value.
 */
#include "QVNXGateway/exchange/mapisvc_inf.h"

#include <cerrno>
#include <mutex>
#include <vector>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/trace_categories.h"
#include "QVNXGateway/process/process_state.h"
#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/base/strings.h"
#include "platform/base/win32_error.h"

namespace fs = std::filesystem;

namespace {

// Serialises the readers and writers of the file within the process.
std::mutex& FileLock() { return Process().exchange.profile_file_lock; }

void Trace(const std::string& text) { TraceEvent(kTraceService, text); }


// A file that cannot be read gives an empty list, which the callers handle like a file without
// sections: a read finds nothing, a write starts with the new section.
std::vector<std::string> ReadLines(const fs::path& file) {
  std::string text;
  if (!qvnx::base::ReadWholeFile(file, text)) return {};
  std::vector<std::string> lines = qvnx::base::Split(text, '\n');
  // The newline that ends the last row leaves an empty piece after the split. Kept, it would come
  // back as one more blank line at each rewrite, because WriteLines ends every element with a
  // newline.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (std::string& l : lines) {
    // Rows ending in CR LF are accepted, but WriteLines puts back a bare LF, so the first change
    // converts the whole file.
    if (!l.empty() && l.back() == '\r') l.pop_back();
  }
  return lines;
}

bool IsSection(std::string_view line, std::string_view name) {
  std::string_view t = qvnx::base::Trim(line);
  return t.size() >= 2 && t.front() == '[' && t.back() == ']' &&
         qvnx::base::EqualsNoCase(qvnx::base::Trim(t.substr(1, t.size() - 2)), name);
}

// Looser than IsSection: an opening bracket is enough, so a header without its closing bracket
// still ends the section before it.
bool IsAnySection(std::string_view line) {
  std::string_view t = qvnx::base::Trim(line);
  return !t.empty() && t.front() == '[';
}

// The key of a "key=value" line, or empty.
std::string_view KeyOf(std::string_view line) {
  size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : qvnx::base::Trim(line.substr(0, eq));
}

// [begin, end) of the section's body; begin == npos when the section is missing.
void FindSection(const std::vector<std::string>& lines, std::string_view section, size_t& begin, size_t& end) {
  // Only the first section of that name counts. For the lines "[A]", "x=1", "[B]" and section "A"
  // the result is begin 1, end 2; for "B" it is begin 3, end 3, an existing but empty body, which
  // differs from a missing one.
  begin = std::string::npos;
  end = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (begin == std::string::npos) {
      if (IsSection(lines[i], section)) begin = i + 1;
    } else if (IsAnySection(lines[i])) {
      end = i;
      return;
    }
  }
}

// The line of `key` among lines [begin, end) of a section, or npos.
size_t FindKey(const std::vector<std::string>& lines, size_t begin, size_t end, std::string_view key) {
  for (size_t i = begin; i < end; ++i) {
    // The first match wins, so a later duplicate of the key is neither read, replaced nor removed.
    // A line without "=" has an empty key and is passed over for any real key name.
    if (qvnx::base::EqualsNoCase(KeyOf(lines[i]), key)) return i;
  }
  return std::string::npos;
}

[[nodiscard]] HRESULT WriteLines(const fs::path& file, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  std::error_code ec;
  // The error code is ignored here because a directory that could not be made shows up as a failed
  // write next. Whatever the cause of that failure, callers get the access-denied code.
  fs::create_directories(file.parent_path(), ec);
  if (!qvnx::base::WriteFileAtomic(file, text)) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  return S_OK;
}

}  // namespace

fs::path MapiSystemDirectory() { return qvnx::base::RootSubdirectory("mapi"); }

fs::path InitMAPIDir() {
  Trace("InitMAPIDir LOC1");
  fs::path path = MapiSystemDirectory() / "mapisvc.inf";
  Trace(path.string());
  // No MAPI stub library: the system directory's file is the answer.
  Trace("InitMAPIDir LOC8");
  return path;
}

HRESULT WriteProfileString(const fs::path& file, std::string_view section, std::string_view key,
                           std::string_view value) {
  // Held from the read to the write, so that two threads cannot both start from the same old lines
  // and lose one change. The mutex is not recursive: code that holds it must not call the other
  // public functions that take it.
  std::lock_guard<std::mutex> g(FileLock());
  std::vector<std::string> lines = ReadLines(file);
  size_t begin = 0, end = 0;
  FindSection(lines, section, begin, end);
  const std::string row = std::string(key) + "=" + std::string(value);
  if (begin == std::string::npos) {
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(row);
    return WriteLines(file, lines);
  }
  if (size_t i = FindKey(lines, begin, end, key); i != std::string::npos) {
    // The whole line is replaced, including the spelling of the key and any spaces around "=".
    lines[i] = row;
  } else {
    // `end` is the index of the next header or the end of the file, so the new row goes in as the
    // last of its section, after any blank lines there.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), row);
  }
  return WriteLines(file, lines);
}

HRESULT RemoveProfileKey(const fs::path& file, std::string_view section, std::string_view key) {
  std::lock_guard<std::mutex> g(FileLock());
  std::vector<std::string> lines = ReadLines(file);
  size_t begin = 0, end = 0;
  FindSection(lines, section, begin, end);
  // An absent section or key counts as success and leaves the file unwritten.
  if (begin == std::string::npos) return S_OK;
  const size_t i = FindKey(lines, begin, end, key);
  if (i == std::string::npos) return S_OK;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
  return WriteLines(file, lines);
}

bool ReadProfileString(const fs::path& file, std::string_view section, std::string_view key, std::string& value) {
  std::lock_guard<std::mutex> g(FileLock());
  std::vector<std::string> lines = ReadLines(file);
  size_t begin = 0, end = 0;
  FindSection(lines, section, begin, end);
  if (begin == std::string::npos) return false;
  const size_t i = FindKey(lines, begin, end, key);
  if (i == std::string::npos) return false;
  // Cuts at the first "=", so "a=b=c" gives "b=c" for key "a". `value` is assigned only here and
  // keeps its old content when the result is false.
  value = std::string(qvnx::base::Trim(std::string_view(lines[i]).substr(lines[i].find('=') + 1)));
  return true;
}

namespace {

// One "key=value" line of the service file. A row has either a fixed `value` or a `param` from 1
// to 3.
struct ServiceRow {
  const char* section;
  const char* key;    // a name, or nullptr when `tag` is the key
  uint32_t tag;
  const char* value;  // nullptr: one of the Parameters values (`param`)
  int param;          // 1 HomeDSA, 2 SiteDN, 3 the long 0x501
};

// The rows refer to each other by section name: "Services" names the service, whose "Providers"
// and "Sections" rows name the remaining sections. Renaming a section means changing those values
// too.
constexpr ServiceRow kGatewayProfileServiceTable[] = {
    {"Services", "MSEMS_EdkGateway", 0, "Microsoft Exchange Gateway Profile", 0},
    {"MSEMS_EdkGateway", nullptr, 0x3001001E, "Microsoft Exchange Connectivity", 0},
    {"MSEMS_EdkGateway", "Providers", 0, "MSEMS_DSA_EdkGateway, MSEMS_MDB_EdkGateway, MSEMS_EdkGateway_Public", 0},
    {"MSEMS_EdkGateway", "Sections", 0, "MSEMS_EdkGateway_Section", 0},
    {"MSEMS_EdkGateway", nullptr, 0x3D0A001E, "emsui.dll", 0},
    {"MSEMS_EdkGateway", nullptr, 0x3D0B001E, "EMSCfg", 0},
    {"MSEMS_EdkGateway_Public", nullptr, 0x3001001E, "Microsoft Exchange Connectivity Public Folders", 0},
    {"MSEMS_EdkGateway_Public", nullptr, 0x3006001E, "Microsoft Exchange Message Store", 0},
    {"MSEMS_EdkGateway_Public", nullptr, 0x3E030003, "MAPI_STORE_PROVIDER", 0},
    {"MSEMS_EdkGateway_Public", nullptr, 0x300A001E, "EMSMDB.DLL", 0},
    {"MSEMS_EdkGateway_Public", nullptr, 0x660C001E, nullptr, 1},
    {"MSEMS_EdkGateway_Public", nullptr, 0x30090003, "STATUS_NO_DEFAULT_STORE", 0},
    {"MSEMS_EdkGateway_Public", nullptr, 0x66090003, "06000000", 0},
    {"MSEMS_EdkGateway_Public", nullptr, 0x660A0003, "03000000", 0},
    {"MSEMS_EdkGateway_Public", nullptr, 0x34140102, "78b2fa70aff711cd9bc800aa002fc45a", 0},
    {"MSEMS_DSA_EdkGateway", nullptr, 0x3001001E, "Microsoft Exchange Connectivity DS", 0},
    {"MSEMS_DSA_EdkGateway", nullptr, 0x3006001E, "Microsoft Exchange Directory Service", 0},
    {"MSEMS_DSA_EdkGateway", nullptr, 0x300A001E, "emsabp.dll", 0},
    {"MSEMS_DSA_EdkGateway", nullptr, 0x3E030003, "23000000", 0},
    {"MSEMS_MDB_EdkGateway", nullptr, 0x3001001E, "Microsoft Exchange Connectivity MS", 0},
    {"MSEMS_MDB_EdkGateway", nullptr, 0x3006001E, "Microsoft Exchange Message Store", 0},
    {"MSEMS_MDB_EdkGateway", nullptr, 0x300A001E, "emsmdb.dll", 0},
    {"MSEMS_MDB_EdkGateway", nullptr, 0x3E030003, "21000000", 0},
    {"MSEMS_MDB_EdkGateway", nullptr, 0x30090003, "STATUS_PRIMARY_IDENTITY|STATUS_DEFAULT_STORE|STATUS_PRIMARY_STORE", 0},
    {"MSEMS_MDB_EdkGateway", nullptr, 0x660C001E, nullptr, 1},
    {"MSEMS_MDB_EdkGateway", nullptr, 0x66090003, "08000000", 0},
    {"MSEMS_MDB_EdkGateway", nullptr, 0x660B001E, nullptr, 2},
    {"MSEMS_EdkGateway_Section", "UID", 0, "13DBB0C8AA05101A9BB000AA002FC45A", 0},
    {"MSEMS_EdkGateway_Section", nullptr, 0x66000003, nullptr, 3},
    {"MSEMS_EdkGateway_Section", nullptr, 0x66050003, "00000000", 0},
    {"MSEMS_EdkGateway_Section", nullptr, 0x66040003, "01000000", 0},
    {"MSEMS_EdkGateway_Section", nullptr, 0x6602001E, nullptr, 1},
    {"MSEMS_EdkGateway_Section", nullptr, 0x6603001E, nullptr, 2},
};

std::string RowValue(const ServiceRow& row, const std::string& siteDn, const std::string& homeServer) {
  if (row.value != nullptr) return row.value;
  if (row.param == 1) return homeServer;
  if (row.param == 2) return siteDn;
  // The long is written as its bytes in hex, lowest first: 0x501 becomes 01 05 00 00, hence
  // "01050000". Any row without a value whose `param` is neither 1 nor 2 ends here.
  return qvnx::base::Format("%02x%02x%02x%02x", 1, 5, 0, 0);
}

}  // namespace

HRESULT WriteGatewayProfileService(const std::string& siteDn, const std::string& /*commonName*/,
                                   const std::string& homeServer) {
  const fs::path first = MapiSystemDirectory() / "MAPISVC.INF";
  Trace(first.string());
  const fs::path second = InitMAPIDir();
  Trace(second.string());
  // Both paths lie in the same directory and their file names differ only in case, so the
  // comparison must ignore case to skip the second write.
  const bool same = qvnx::base::EqualsNoCase(first.string(), second.string());
  for (const ServiceRow& row : kGatewayProfileServiceTable) {
    // A tag becomes lower-case hex without a prefix: 0x3001001E gives the key "3001001e".
    const std::string key = row.key != nullptr ? std::string(row.key) : qvnx::base::Format("%x", row.tag);
    const std::string value = RowValue(row, siteDn, homeServer);
    // The lock is taken anew for each row, and rows written before a failure stay in the file.
    // Running it again is harmless, since existing keys are replaced in place.
    HRESULT hr = WriteProfileString(first, row.section, key, value);
    if (SUCCEEDED(hr) && !same) hr = WriteProfileString(second, row.section, key, value);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
