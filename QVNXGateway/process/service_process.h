#pragma once
// The service process: the operations the rest of the connector uses to follow the service's life (stop,
// pause, continue), to report its exit code, to learn its name and program directory, and to start
// counted threads (counted_thread.h). All are plain functions over the process-wide state of
// process_state.h, which the service shell (QVNXGateway/service) fills in; every one may be called from
// any thread. This folder is the service's lowest layer: it uses only the platform layers and the product
// names.
//
// The four events (stop, pause, continue, main done) are manual-reset. They exist from ServiceMain's
// start-up until its end; the operations below treat a missing event as documented per function.

#include <cstdint>
#include <string>

#include "platform/base/hresult.h"
#include "platform/service/service_status.h"
#include "platform/sync/event.h"

// 0x800B0002: a stop was requested (also "end of list" in the gateway link).
inline constexpr HRESULT kHrStopRequested = MakeHResult(0x800B0002);

// Out codes of the three waits.
inline constexpr uint32_t kWaitCodeNone = 0;
inline constexpr uint32_t kWaitCodePause = 1;
inline constexpr uint32_t kWaitCodeContinue = 2;
inline constexpr uint32_t kWaitCodeStop = 3;

// Exit codes reported with the final "stopped" state.
inline constexpr uint32_t kExitStartupFailed = 1069;  // ERROR_SERVICE_LOGON_FAILED
inline constexpr uint32_t kExitInternalError = 1359;  // ERROR_INTERNAL_ERROR

// 1 when the program runs as a service, 0 in console mode ("NOTSERV").
int IsServiceMode();

// The stop event, or nullptr when the events do not exist.
qvnx::sync::Event* GetStopEvent();

// Sets the stop event when it exists.
void SignalServiceStop();

// Sets the main-done event: S_OK, or E_FAIL when it does not exist.
[[nodiscard]] HRESULT SetMainDoneEvent();

// Stores the exit codes reported with the final "stopped" state; the last call wins.
void SetServiceExitCode(uint32_t win32_exit_code, uint32_t service_specific_exit_code);

// Copies the service name into `buffer` (at least 257 bytes): at most 256 characters, always terminated.
// Returns 0.
int32_t GetServiceName(char* buffer);
std::string GetServiceName();

// For loops that hold while the service is paused: 0 at once when running (or when continue is set);
// while paused, blocks until continue (0) or stop. A set stop event is always seen first:
// kHrStopRequested. E_FAIL when the events do not exist.
[[nodiscard]] HRESULT CheckPauseOrStop();

// Wait up to `timeout_ms` (qvnx::sync::kInfinite: no limit) for any of stop, pause and continue / for
// stop or continue / for stop alone. `code` receives kWaitCodeStop, kWaitCodePause, kWaitCodeContinue, or
// kWaitCodeNone on time-out; stop wins over the others. Result S_OK; when the events do not exist,
// `code` is kWaitCodeStop and the result E_FAIL.
[[nodiscard]] HRESULT WaitForServiceControl(uint32_t timeout_ms, uint32_t* code);
[[nodiscard]] HRESULT WaitForStopOrContinue(uint32_t timeout_ms, uint32_t* code);
[[nodiscard]] HRESULT WaitForStop(uint32_t timeout_ms, uint32_t* code);

// Stores the status (controls accepted: none while start pending, otherwise stop and pause/continue) and,
// in service mode, reports it to the service control manager. A refused report sets the stop event and
// gives false; console mode only stores it and gives true.
[[nodiscard]] bool ReportServiceStatus(uint32_t state, uint32_t win32_exit_code, uint32_t service_specific_exit_code,
                         uint32_t check_point, uint32_t wait_hint);

// The program directory of the service: its "ImagePath" (REG_EXPAND_SZ) under
// SYSTEM\CurrentControlSet\Services\<service name>, without quotes and arguments, cut after its last "/"
// (or "\"), so it ends with the separator (unchanged when there is none). S_OK; the registry failure as an
// HRESULT, or E_FAIL for a value of another type or an empty path, leaves `directory` empty.
[[nodiscard]] HRESULT GetInstallDirectory(const std::string& service_name, std::string& directory);

// vsnprintf into `buffer` of `size` bytes, always terminated: the number of characters written, or -1
// when the text was cut.
int FormatToBuffer(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Removes and dispatches the calling thread's window messages until `ms` milliseconds have passed (by the
// tick count, wrap allowed); a thread without a message loop just waits.
void PumpMessages(uint32_t ms);
