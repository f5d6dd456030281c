#pragma once
// The service control manager's side for the programs that install and control services (the setup
// library, the service program's own registration verbs, qvnx-sc).
//
// Service database: one registry key per service, HKLM\SYSTEM\CurrentControlSet\Services\<name>, with
// the values "Type", "Start", "ErrorControl" (REG_DWORD), "ImagePath" (REG_EXPAND_SZ: the program path in
// double quotes, then any arguments), "DisplayName", "ObjectName", "Description" (REG_SZ) and
// "DependOnService" (REG_MULTI_SZ, only when there are dependencies). A key without "ImagePath" is not a
// service. Deleting a service deletes its whole key (Parameters and other subkeys too).
//
// Status: read from the record the service process writes (service_status.h). A record whose process no
// longer runs, in any state but stopped, reads as stopped with exit code ERROR_PROCESS_ABORTED (1067).
//
// Start: the program of ImagePath runs detached with the service name as its first argument, then the
// ImagePath arguments, then the start arguments; its output goes to $QVNX_ROOT/run/<name>.out. The status
// record says "start pending" (with the new pid) before the program runs.
//
// Controls: stop = SIGTERM, pause = SIGUSR1, continue = SIGUSR2 to the service's process, refused as the
// service control manager refuses them (not running, or not accepted by the last report). The call then
// waits (up to 30 s of the clock) for the service to report again and returns that status.
//
// systemd: when the registry value HKLM\SOFTWARE\Quorvane\Service "UnitDirectory" (REG_SZ, unset by
// default) names a directory, CreateService also writes <UnitDirectory>/<name>.service (Type=notify,
// ExecStart = the quoted ImagePath and the service name, Environment QVNX_ROOT) and DeleteService removes
// it. Starting through systemd or through StartService leads to the same status record.
//
// Results are Win32 error codes: ERROR_INVALID_NAME for a name that is not a valid service name,
// ERROR_SERVICE_DOES_NOT_EXIST, ERROR_SERVICE_EXISTS, ERROR_SERVICE_ALREADY_RUNNING,
// ERROR_SERVICE_DISABLED, ERROR_SERVICE_NOT_ACTIVE, ERROR_SERVICE_CANNOT_ACCEPT_CTRL,
// ERROR_INVALID_SERVICE_CONTROL, ERROR_SERVICE_REQUEST_TIMEOUT, registry errors, or the start errors of
// process_spawn.h. Every function may be called from any thread and from several processes at once.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/service/service_status.h"

namespace qvnx::service {

constexpr uint32_t SERVICE_AUTO_START = 2;
constexpr uint32_t SERVICE_DEMAND_START = 3;
constexpr uint32_t SERVICE_DISABLED = 4;
constexpr uint32_t SERVICE_ERROR_NORMAL = 1;

struct ServiceConfig {
  uint32_t service_type = SERVICE_WIN32_OWN_PROCESS;
  uint32_t start_type = SERVICE_AUTO_START;
  uint32_t error_control = SERVICE_ERROR_NORMAL;
  std::string binary_path;  // as stored in ImagePath (see QuoteProgramPath)
  std::string display_name;
  std::string service_start_name = "LocalSystem";
  std::vector<std::string> dependencies;
  std::string description;
};

// "SYSTEM\CurrentControlSet\Services\<name>", and "\<subkey>" after it when `subkey` is given: the one
// spelling of a service's registry key for every program.
std::string ServiceKeyPath(std::string_view name, std::string_view subkey = {});

// Puts `program` into the program directory `directory` (made when missing) as a symbolic link named
// `name` (default: the program's own file name), so that a service entry's ImagePath can name it there;
// nothing to do when that name is the program already. `placed` is the path in the directory. False
// with `ec` set on failure (the program missing included).
[[nodiscard]] bool PlaceProgram(const std::filesystem::path& program, const std::filesystem::path& directory,
                                std::filesystem::path& placed, std::error_code& ec, std::string_view name = {});

// The ImagePath text of a program without arguments: the path in double quotes.
std::string QuoteProgramPath(std::string_view program);
// Splits an ImagePath text into the program (quoted or not) and its blank-separated arguments. False
// when there is no program or a quote is not closed.
bool SplitImagePath(std::string_view image_path, std::string& program, std::vector<std::string>& args);

[[nodiscard]] uint32_t CreateService(std::string_view name, const ServiceConfig& config);
[[nodiscard]] uint32_t DeleteService(std::string_view name);
[[nodiscard]] uint32_t QueryServiceConfig(std::string_view name, ServiceConfig& config);
[[nodiscard]] uint32_t ChangeServiceDescription(std::string_view name, std::string_view description);

// The current status; `pid` (optional) receives the service's process id (0 when stopped).
[[nodiscard]] uint32_t QueryServiceStatus(std::string_view name, ServiceStatus& status, int32_t* pid = nullptr);
[[nodiscard]] uint32_t StartService(std::string_view name, const std::vector<std::string>& args = {});
// Sends `control` (stop, pause, continue or interrogate) and returns the status that answers it.
[[nodiscard]] uint32_t ControlService(std::string_view name, uint32_t control, ServiceStatus& status);

// The configured systemd unit directory (empty: none) and the unit text written for a service.
std::string SystemdUnitDirectory();
std::string FormatSystemdUnit(std::string_view name, const ServiceConfig& config);

}  // namespace qvnx::service
