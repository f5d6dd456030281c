#pragma once
// The status of a service as the service control manager knows it, and where it is kept: one record per
// service in $QVNX_ROOT/run/<service>.status, written by the service process at every status report (and
// once by StartService before the process runs), read by the control tools.
//
// Record format: CR LF text lines "Key=value" (Name, Pid, StartTime, Sequence, Type, State,
// ControlsAccepted, Win32ExitCode, ServiceExitCode, CheckPoint, WaitHint). Pid and StartTime (the
// process start time from /proc, in clock ticks since boot) name the process so that a recycled pid is
// not taken for the service; Sequence grows with every report of one process, so a reader can tell that
// a control was answered even when the state stayed the same.
//
// Thread-safety: all functions may be called from any thread; a record is replaced atomically.

#include <cstdint>
#include <string>
#include <string_view>

namespace qvnx::service {

// Service types, states, controls and accepted-control bits (the service control manager's values).
constexpr uint32_t SERVICE_WIN32_OWN_PROCESS = 0x10;

constexpr uint32_t SERVICE_STOPPED = 1;
constexpr uint32_t SERVICE_START_PENDING = 2;
constexpr uint32_t SERVICE_STOP_PENDING = 3;
constexpr uint32_t SERVICE_RUNNING = 4;
constexpr uint32_t SERVICE_CONTINUE_PENDING = 5;
constexpr uint32_t SERVICE_PAUSE_PENDING = 6;
constexpr uint32_t SERVICE_PAUSED = 7;

constexpr uint32_t SERVICE_CONTROL_STOP = 1;
constexpr uint32_t SERVICE_CONTROL_PAUSE = 2;
constexpr uint32_t SERVICE_CONTROL_CONTINUE = 3;
constexpr uint32_t SERVICE_CONTROL_INTERROGATE = 4;

constexpr uint32_t SERVICE_ACCEPT_STOP = 1;
constexpr uint32_t SERVICE_ACCEPT_PAUSE_CONTINUE = 2;

// The exit code given to a service whose process ended without reporting "stopped".
constexpr uint32_t ERROR_PROCESS_ABORTED = 1067;

struct ServiceStatus {
  uint32_t service_type = SERVICE_WIN32_OWN_PROCESS;
  uint32_t current_state = SERVICE_STOPPED;
  uint32_t controls_accepted = 0;
  uint32_t win32_exit_code = 0;
  uint32_t service_specific_exit_code = 0;
  uint32_t check_point = 0;
  uint32_t wait_hint = 0;
};

// A stored record: the status plus the process that wrote it.
struct StatusRecord {
  std::string name;
  int32_t pid = 0;
  uint64_t start_time = 0;
  uint64_t sequence = 0;
  ServiceStatus status;
};

// "STOPPED", "START_PENDING", ... ("UNKNOWN" for other values).
const char* StateName(uint32_t state);

// True for names that may name a service (and so a file): 1-256 characters of letters, digits, "_",
// "-" and "." (not starting with "."). Other names are refused with ERROR_INVALID_NAME everywhere.
bool IsValidServiceName(std::string_view name);

// $QVNX_ROOT/run/<name>.status.
std::string StatusFilePath(std::string_view name);

// Writes / reads the record of record.name. Read fails (false) when the file is missing or unreadable;
// missing keys read as 0.
[[nodiscard]] bool WriteStatusRecord(const StatusRecord& record);
[[nodiscard]] bool ReadStatusRecord(std::string_view name, StatusRecord& record);

// Text form of a record, and its parser (for the file and for tests).
std::string FormatStatusRecord(const StatusRecord& record);
[[nodiscard]] bool ParseStatusRecord(std::string_view text, StatusRecord& record);

// The start time of process `pid` (field 22 of /proc/<pid>/stat), 0 when the process does not exist.
uint64_t ProcessStartTime(int32_t pid);

// True when `pid` runs and its start time is `start_time` (a start time of 0 matches any).
bool ProcessIsAlive(int32_t pid, uint64_t start_time);

}  // namespace qvnx::service
