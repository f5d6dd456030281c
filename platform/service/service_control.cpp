/*
 * Keeps the service database in the registry and starts, queries and signals service processes.
 * Create, delete and configuration calls work on the registry key, with an optional systemd unit
 * file beside it. Status goes another way: the service process writes a record, and CurrentStatus
 * reads it and checks that the recorded process is still alive. StartService writes the first
 * record before the program runs; ControlService sends a signal and then polls the record until a
 * newer report shows up. Nothing is remembered here between calls, so separate programs meet only
 * through the registry, the files and the signals.
 */
#include "platform/service/service_control.h"

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/service/process_spawn.h"
#include "platform/sync/clock.h"

namespace qvnx::service {

namespace {

using registry::Hive;
using registry::RegKey;

constexpr uint32_t kControlWaitMs = 30000;
constexpr uint32_t kControlPollMs = 20;
constexpr const char* kHostSettingsKey = "SOFTWARE\\Quorvane\\Service";

// Opens the key of an existing service.
uint32_t OpenService(std::string_view name, RegKey& key) {
  // The name is checked before it becomes part of a registry path. On success `key` stays open for
  // the caller to read or write.
  if (!IsValidServiceName(name)) return ERROR_INVALID_NAME;
  if (key.Open(Hive::kLocalMachine, ServiceKeyPath(name)) != ERROR_SUCCESS) return ERROR_SERVICE_DOES_NOT_EXIST;
  std::string image;
  if (key.QueryString("ImagePath", image) != ERROR_SUCCESS) return ERROR_SERVICE_DOES_NOT_EXIST;
  return ERROR_SUCCESS;
}

// A systemd unit value in double quotes, with the unit file's escapes.
std::string SystemdQuote(std::string_view s) {
  std::string out = "\"";
  // A backslash goes before a quote or backslash, and '%' is doubled because systemd expands %
  // specifiers: `a"50%` comes out as `"a\"50%%"`. Line breaks are dropped, since one would end the
  // directive.
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    if (c == '\r' || c == '\n') continue;
    out += c;
  }
  return out + "\"";
}

std::string OneLine(std::string_view s) {
  std::string out;
  for (char c : s) out += (c == '\r' || c == '\n') ? ' ' : c;
  return out;
}

std::filesystem::path UnitPath(std::string_view name) {
  return std::filesystem::path(SystemdUnitDirectory()) / (std::string(name) + ".service");
}

uint32_t WriteUnit(std::string_view name, const ServiceConfig& config) {
  if (SystemdUnitDirectory().empty()) return ERROR_SUCCESS;
  return base::WriteFileAtomic(UnitPath(name), FormatSystemdUnit(name, config), 0644) ? ERROR_SUCCESS
                                                                                        : ERROR_CANTWRITE;
}

// A status that no live process stands behind: the service is stopped.
ServiceStatus CurrentStatus(std::string_view name, int32_t* pid, StatusRecord* record) {
  StatusRecord rec;
  // Cleared first, so that every early return below leaves 0; only a live process gives its id.
  if (pid != nullptr) *pid = 0;
  if (!ReadStatusRecord(name, rec)) return ServiceStatus{};
  if (record != nullptr) *record = rec;
  if (rec.status.current_state == SERVICE_STOPPED) return rec.status;
  // The start time goes with the process id because the system reuses ids: a later process with
  // the same number must not pass for the service. `record` is already filled here, even when the
  // process has gone.
  if (!ProcessIsAlive(rec.pid, rec.start_time)) {
    ServiceStatus s;
    s.win32_exit_code = ERROR_PROCESS_ABORTED;
    return s;
  }
  if (pid != nullptr) *pid = rec.pid;
  return rec.status;
}

int SignalForControl(uint32_t control) {
  switch (control) {
    case SERVICE_CONTROL_STOP: return SIGTERM;
    case SERVICE_CONTROL_PAUSE: return SIGUSR1;
    case SERVICE_CONTROL_CONTINUE: return SIGUSR2;
    default: return 0;
  }
}

}  // namespace

std::string ServiceKeyPath(std::string_view name, std::string_view subkey) {
  std::string path = "SYSTEM\\CurrentControlSet\\Services\\" + std::string(name);
  if (!subkey.empty()) path.append("\\").append(subkey);
  return path;
}

bool PlaceProgram(const std::filesystem::path& program, const std::filesystem::path& directory,
                  std::filesystem::path& placed, std::error_code& ec, std::string_view name) {
  namespace fs = std::filesystem;
  placed = directory / (name.empty() ? program.filename() : fs::path(name));
  if (!fs::exists(program, ec)) {
    if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    return false;
  }
  fs::create_directories(directory, ec);
  if (ec) return false;
  // True when the name already is the program or a link to it. A name that does not exist yet can
  // leave an error in `ec`, which is cleared because making the link is then the normal course.
  if (fs::equivalent(placed, program, ec)) return true;
  ec.clear();
  // The link gets an absolute target: a relative one would be resolved from `directory` rather
  // than from the current directory.
  return base::ReplaceSymlink(fs::absolute(program), placed, ec);
}

std::string QuoteProgramPath(std::string_view program) { return "\"" + std::string(program) + "\""; }

bool SplitImagePath(std::string_view image_path, std::string& program, std::vector<std::string>& args) {
  program.clear();
  args.clear();
  std::string_view rest = base::Trim(image_path);
  if (rest.empty()) return false;
  // `"/opt/my app" -v` gives the program /opt/my app and the argument -v; without the quotes the
  // program would end at the first blank, as /opt/my. An empty pair of quotes (close == 1) names
  // no program.
  if (rest[0] == '"') {
    size_t close = rest.find('"', 1);
    if (close == std::string_view::npos || close == 1) return false;
    program = std::string(rest.substr(1, close - 1));
    rest = rest.substr(close + 1);
  } else {
    size_t end = rest.find_first_of(" \t");
    program = std::string(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
  for (const std::string& part : base::Split(base::Trim(rest), ' ')) {
    if (!base::Trim(part).empty()) args.emplace_back(base::Trim(part));
  }
  return true;
}

uint32_t CreateService(std::string_view name, const ServiceConfig& config) {
  if (!IsValidServiceName(name)) return ERROR_INVALID_NAME;
  std::string program;
  std::vector<std::string> args;
  // The pieces are not used: the split only proves that the path names a program before anything
  // is written.
  if (!SplitImagePath(config.binary_path, program, args)) return ERROR_INVALID_PARAMETER;
  RegKey key;
  uint32_t rc = key.Create(Hive::kLocalMachine, ServiceKeyPath(name));
  if (rc != ERROR_SUCCESS) return rc;
  std::string existing;
  if (key.QueryString("ImagePath", existing) == ERROR_SUCCESS) return ERROR_SERVICE_EXISTS;
  std::string display = config.display_name.empty() ? std::string(name) : config.display_name;
  // The chain stops at the first failure, and `rc` then holds its code. Dependencies and
  // description are written only when they are not empty, so an absent one leaves no value in the
  // key.
  if ((rc = key.SetDword("Type", config.service_type)) != ERROR_SUCCESS ||
      (rc = key.SetDword("Start", config.start_type)) != ERROR_SUCCESS ||
      (rc = key.SetDword("ErrorControl", config.error_control)) != ERROR_SUCCESS ||
      (rc = key.SetString("DisplayName", display)) != ERROR_SUCCESS ||
      (rc = key.SetString("ObjectName", config.service_start_name)) != ERROR_SUCCESS ||
      (!config.dependencies.empty() &&
       (rc = key.SetMultiString("DependOnService", config.dependencies)) != ERROR_SUCCESS) ||
      (!config.description.empty() && (rc = key.SetString("Description", config.description)) != ERROR_SUCCESS) ||
      (rc = WriteUnit(name, config)) != ERROR_SUCCESS ||
      // ImagePath last: until it is there the key is no service
      (rc = key.SetString("ImagePath", config.binary_path, registry::REG_EXPAND_SZ)) != ERROR_SUCCESS) {
    // Undo what was written; the write's failure is the answer even when the undo fails too.
    (void)registry::DeleteTree(Hive::kLocalMachine, ServiceKeyPath(name));
    return rc;
  }
  return ERROR_SUCCESS;
}

uint32_t DeleteService(std::string_view name) {
  RegKey key;
  uint32_t rc = OpenService(name, key);
  if (rc != ERROR_SUCCESS) return rc;
  rc = registry::DeleteTree(Hive::kLocalMachine, ServiceKeyPath(name));
  if (rc != ERROR_SUCCESS) return rc;
  if (!SystemdUnitDirectory().empty()) {
    std::error_code ec;
    // The service is gone from the database by now, so a unit file that cannot be removed does not
    // change the result.
    std::filesystem::remove(UnitPath(name), ec);
  }
  return ERROR_SUCCESS;
}

uint32_t QueryServiceConfig(std::string_view name, ServiceConfig& config) {
  RegKey key;
  uint32_t rc = OpenService(name, key);
  if (rc != ERROR_SUCCESS) return rc;
  config = ServiceConfig{};
  // Read in this order (a braced list is evaluated left to right).
  const uint32_t results[] = {
      key.QueryDword("Type", config.service_type),
      key.QueryDword("Start", config.start_type),
      key.QueryDword("ErrorControl", config.error_control),
      key.QueryString("ImagePath", config.binary_path),
      key.QueryString("DisplayName", config.display_name),
      key.QueryString("ObjectName", config.service_start_name),
      key.QueryMultiString("DependOnService", config.dependencies),
      key.QueryString("Description", config.description),
  };
  // A value that is missing or of another type leaves its default; a store that cannot be read is the
  // answer.
  for (uint32_t r : results) {
    if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND && r != ERROR_INVALID_DATA) return r;
  }
  return ERROR_SUCCESS;
}

uint32_t ChangeServiceDescription(std::string_view name, std::string_view description) {
  RegKey key;
  uint32_t rc = OpenService(name, key);
  if (rc != ERROR_SUCCESS) return rc;
  return key.SetString("Description", description);
}

uint32_t QueryServiceStatus(std::string_view name, ServiceStatus& status, int32_t* pid) {
  RegKey key;
  uint32_t rc = OpenService(name, key);
  if (rc != ERROR_SUCCESS) return rc;
  status = CurrentStatus(name, pid, nullptr);
  return ERROR_SUCCESS;
}

uint32_t StartService(std::string_view name, const std::vector<std::string>& args) {
  ServiceConfig config;
  uint32_t rc = QueryServiceConfig(name, config);
  if (rc != ERROR_SUCCESS) return rc;
  if (config.start_type == SERVICE_DISABLED) return ERROR_SERVICE_DISABLED;
  // Start pending and the other transitional states count as running too, so a second start during
  // start-up is refused.
  if (CurrentStatus(name, nullptr, nullptr).current_state != SERVICE_STOPPED) return ERROR_SERVICE_ALREADY_RUNNING;
  std::string program;
  std::vector<std::string> argv;
  if (!SplitImagePath(config.binary_path, program, argv)) return ERROR_FILE_NOT_FOUND;
  // For service `svc` with ImagePath `"/opt/a" -v` and the start argument x, the program gets svc,
  // -v, x.
  argv.insert(argv.begin(), std::string(name));
  argv.insert(argv.end(), args.begin(), args.end());

  std::string out = (base::RootSubdirectory("run") / (std::string(name) + ".out")).string();
  bool recorded = false;
  int32_t pid = 0;
  // The new process is held until the callback returns, so this record is in place before the
  // service can write one of its own; otherwise the start pending entry could replace a newer
  // report.
  rc = SpawnDetached(program, argv, out,
                     [&](int32_t child) {
                       StatusRecord rec;
                       rec.name = std::string(name);
                       rec.pid = child;
                       rec.start_time = ProcessStartTime(child);
                       rec.status.current_state = SERVICE_START_PENDING;
                       recorded = WriteStatusRecord(rec);
                     },
                     pid);
  if (rc != ERROR_SUCCESS) {
    // Leaves the start error in the record, so that a later query shows it as the exit code of a
    // stopped service.
    StatusRecord rec;
    rec.name = std::string(name);
    rec.status.win32_exit_code = rc;
    // The start has failed either way: a record that cannot be replaced names a process that is not
    // alive, which reads as stopped.
    (void)WriteStatusRecord(rec);
    return rc;
  }
  return recorded ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

uint32_t ControlService(std::string_view name, uint32_t control, ServiceStatus& status) {
  RegKey key;
  uint32_t rc = OpenService(name, key);
  if (rc != ERROR_SUCCESS) return rc;
  if (control < SERVICE_CONTROL_STOP || control > SERVICE_CONTROL_INTERROGATE) return ERROR_INVALID_SERVICE_CONTROL;
  int32_t pid = 0;
  StatusRecord before;
  // The record is taken before the signal is sent. Taken afterwards, it might already hold the
  // service's answer, and the loop below would wait for another one.
  status = CurrentStatus(name, &pid, &before);
  if (status.current_state == SERVICE_STOPPED) return ERROR_SERVICE_NOT_ACTIVE;
  if (control == SERVICE_CONTROL_INTERROGATE) return ERROR_SUCCESS;
  uint32_t needed = control == SERVICE_CONTROL_STOP ? SERVICE_ACCEPT_STOP : SERVICE_ACCEPT_PAUSE_CONTINUE;
  if ((status.controls_accepted & needed) == 0) return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
  if (::kill(pid, SignalForControl(control)) != 0) return errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_SERVICE_NOT_ACTIVE;

  uint32_t start = sync::TickCount();
  while (sync::TickCount() - start < kControlWaitMs) {
    StatusRecord now;
    // Ends when the process is gone, when another process has written the record, or when the
    // sequence rises, say from 5 to 6. The first newer report is enough, so a stop can return with
    // the service still stop pending.
    if (!ProcessIsAlive(before.pid, before.start_time) ||
        (ReadStatusRecord(name, now) && (now.pid != before.pid || now.sequence > before.sequence))) {
      status = CurrentStatus(name, nullptr, nullptr);
      return ERROR_SUCCESS;
    }
    sync::SleepMs(kControlPollMs);
  }
  // `status` still holds what was read before the signal.
  return ERROR_SERVICE_REQUEST_TIMEOUT;
}

std::string SystemdUnitDirectory() {
  RegKey key;
  std::string dir;
  if (key.Open(Hive::kLocalMachine, kHostSettingsKey) != ERROR_SUCCESS) return {};
  if (key.QueryString("UnitDirectory", dir) != ERROR_SUCCESS) return {};
  return std::string(base::Trim(dir));
}

std::string FormatSystemdUnit(std::string_view name, const ServiceConfig& config) {
  std::string program;
  std::vector<std::string> args;
  SplitImagePath(config.binary_path, program, args);
  std::string exec = SystemdQuote(program);
  for (const std::string& a : args) exec += " " + SystemdQuote(a);
  exec += " " + std::string(name);

  std::string deps;
  for (const std::string& d : config.dependencies) {
    // Each name is added with a blank in front, so A and B give " A.service B.service": After=
    // appends it as it is and Wants= drops the first blank. Names that are not valid service names
    // are left out of the unit.
    if (IsValidServiceName(d)) deps += " " + d + ".service";
  }
  std::string display = config.display_name.empty() ? std::string(name) : config.display_name;
  std::string unit = "[Unit]\nDescription=" + OneLine(display) + "\n";
  if (!deps.empty()) unit += "Wants=" + deps.substr(1) + "\n";
  unit += "After=network.target" + deps + "\n\n";
  // Type=notify makes systemd wait for the READY=1 that the service sends when it reports running,
  // and NotifyAccess=main takes such messages only from the main process.
  unit += "[Service]\nType=notify\nNotifyAccess=main\n";
  unit += "Environment=" + SystemdQuote("QVNX_ROOT=" + base::RootDirectory().string()) + "\n";
  unit += "ExecStart=" + exec + "\n";
  unit += "TimeoutStopSec=180\nRestart=no\n";
  if (config.start_type == SERVICE_AUTO_START) unit += "\n[Install]\nWantedBy=multi-user.target\n";
  return unit;
}

}  // namespace qvnx::service
