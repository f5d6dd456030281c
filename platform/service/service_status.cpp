/*
 * Keeps one text record per service in the run directory and decides whether the process named in
 * a record is still the same one. A record goes out through the formatter and an atomic file
 * replacement, and comes back through a parser that puts up with missing and unknown keys. The
 * liveness test reads the process's stat line in /proc and compares start times, which tells the
 * service from an unrelated process that was given the same pid later.
 */
#include "platform/service/service_status.h"

#include <cctype>
#include <cstdint>
#include <sstream>

#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/base/strings.h"

namespace qvnx::service {

namespace {

// The fields of /proc/<pid>/stat after the command name: state is field 3, start time field 22.
bool ReadProcStat(int32_t pid, char& state, uint64_t& start_time) {
  std::string text;
  if (pid <= 0 || !base::ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", text)) return false;
  size_t close = text.rfind(')');  // the command name may itself hold ")" and blanks
  if (close == std::string::npos) return false;
  std::istringstream in(text.substr(close + 1));
  std::string field;
  if (!(in >> state)) return false;
  // The state was field 3, so this skips fields 4 to 21 and leaves the stream in front of field
  // 22.
  for (int i = 4; i < 22; ++i) {
    if (!(in >> field)) return false;
  }
  return static_cast<bool>(in >> start_time);
}

// The decimal digits at the start of `s`. A number above `max` reads as 0, as a missing key does, so
// that a corrupt record cannot wrap into another process (4294967297 into pid 1) or another state.
uint64_t ReadNumber(std::string_view s, uint64_t max) {
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so v itself cannot wrap. With max 4294967295 and v 429496729, a
    // next digit 5 passes, as (max - 5) / 10 is 429496729, while a 6 gives 429496728 and the
    // number reads as 0.
    if (v > (max - digit) / 10) return 0;
    v = v * 10 + digit;
  }
  return v;
}

}  // namespace

const char* StateName(uint32_t state) {
  switch (state) {
    case SERVICE_STOPPED: return "STOPPED";
    case SERVICE_START_PENDING: return "START_PENDING";
    case SERVICE_STOP_PENDING: return "STOP_PENDING";
    case SERVICE_RUNNING: return "RUNNING";
    case SERVICE_CONTINUE_PENDING: return "CONTINUE_PENDING";
    case SERVICE_PAUSE_PENDING: return "PAUSE_PENDING";
    case SERVICE_PAUSED: return "PAUSED";
    default: return "UNKNOWN";
  }
}

bool IsValidServiceName(std::string_view name) {
  // Refusing a leading dot rules out "." and "..", and the loop lets no slash through, so a name
  // cannot lead out of the run directory.
  if (name.empty() || name.size() > 256 || name[0] == '.') return false;
  for (char c : name) {
    bool ok = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
    // What isalnum accepts depends on the locale, which may count bytes from 0x80 up as letters,
    // so those are refused separately.
    if (!ok || static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string StatusFilePath(std::string_view name) {
  // The name is not checked here; the functions that read and write records check it before they
  // ask for the path.
  return (base::RootSubdirectory("run") / (std::string(name) + ".status")).string();
}

std::string FormatStatusRecord(const StatusRecord& r) {
  const ServiceStatus& s = r.status;
  return base::Format(
      "Name=%s\r\nPid=%d\r\nStartTime=%llu\r\nSequence=%llu\r\nType=%u\r\nState=%u\r\n"
      "ControlsAccepted=%u\r\nWin32ExitCode=%u\r\nServiceExitCode=%u\r\nCheckPoint=%u\r\nWaitHint=%u\r\n",
      r.name.c_str(), r.pid, static_cast<unsigned long long>(r.start_time),
      static_cast<unsigned long long>(r.sequence), s.service_type, s.current_state, s.controls_accepted,
      s.win32_exit_code, s.service_specific_exit_code, s.check_point, s.wait_hint);
}

bool ParseStatusRecord(std::string_view text, StatusRecord& r) {
  // A key that is missing keeps the default of StatusRecord, so a text without State reads as
  // SERVICE_STOPPED (1), whereas a State too large for 32 bits reads as 0.
  r = StatusRecord{};
  bool any = false;
  for (const std::string& raw : base::Split(text, '\n')) {
    // Splitting at LF leaves the CR at the end of the line. The numbers stop at it anyway, but in
    // the name it would stay.
    std::string_view line = base::Trim(raw);
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = line.substr(0, eq);
    std::string_view value = line.substr(eq + 1);
    // Worked out for each line, even where the value is text and v32 goes unused; Pid and the
    // 64-bit keys read the value again with their own limits.
    const auto v32 = static_cast<uint32_t>(ReadNumber(value, UINT32_MAX));
    ServiceStatus& s = r.status;
    // One line with "=" is enough for success, even if its key is unknown; empty text gives false.
    any = true;
    if (key == "Name") r.name = std::string(value);
    else if (key == "Pid") r.pid = static_cast<int32_t>(ReadNumber(value, INT32_MAX));
    else if (key == "StartTime") r.start_time = ReadNumber(value, UINT64_MAX);
    else if (key == "Sequence") r.sequence = ReadNumber(value, UINT64_MAX);
    else if (key == "Type") s.service_type = v32;
    else if (key == "State") s.current_state = v32;
    else if (key == "ControlsAccepted") s.controls_accepted = v32;
    else if (key == "Win32ExitCode") s.win32_exit_code = v32;
    else if (key == "ServiceExitCode") s.service_specific_exit_code = v32;
    else if (key == "CheckPoint") s.check_point = v32;
    else if (key == "WaitHint") s.wait_hint = v32;
  }
  return any;
}

bool WriteStatusRecord(const StatusRecord& record) {
  if (!IsValidServiceName(record.name)) return false;
  return base::WriteFileAtomic(StatusFilePath(record.name), FormatStatusRecord(record), base::kRootFileMode);
}

bool ReadStatusRecord(std::string_view name, StatusRecord& record) {
  std::string text;
  if (!IsValidServiceName(name) || !base::ReadWholeFile(StatusFilePath(name), text)) return false;
  return ParseStatusRecord(text, record);
}

uint64_t ProcessStartTime(int32_t pid) {
  char state = 0;
  uint64_t start = 0;
  // The 0 for a missing process is also the start time that ProcessIsAlive takes as matching any
  // process, so a record holding it is checked by pid alone.
  return ReadProcStat(pid, state, start) ? start : 0;
}

bool ProcessIsAlive(int32_t pid, uint64_t start_time) {
  char state = 0;
  uint64_t start = 0;
  if (!ReadProcStat(pid, state, start)) return false;
  // A zombie keeps its /proc entry and its start time until its parent waits for it, so the times
  // alone would call it alive.
  if (state == 'Z' || state == 'X') return false;  // ended, not yet reaped
  return start_time == 0 || start == start_time;
}

}  // namespace qvnx::service
