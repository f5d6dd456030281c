#pragma once
// The service host: the side of the service control manager that lives inside a service program.
//
// Service mode. RunServiceDispatcher runs the program's service entry on a thread of its own and turns
// signals into controls for the control handler the entry registered: SIGTERM and SIGINT stop, SIGUSR1
// pause, SIGUSR2 continue. A control that the last reported status does not accept is refused, as the
// service control manager refuses it, except a stop: that one is held and delivered as soon as a report
// accepts it (so a stop sent during start-up is not lost). SetServiceStatus writes the status record
// ($QVNX_ROOT/run/<service>.status, see service_status.h) and, when the process runs under systemd
// (NOTIFY_SOCKET set), tells systemd: READY=1 when running, STOPPING=1 when stopping, the wait hint as
// EXTEND_TIMEOUT_USEC while an operation is pending, and a STATUS= text.
//
// Console mode. SetConsoleCtrlHandler turns SIGINT into Ctrl+C (0), SIGQUIT into Ctrl+Break (1), SIGHUP
// into a console close (2) and SIGTERM into a shutdown (6); a handler that returns false leaves the event
// to the default handling, which ends the process.
//
// One service per process (the dispatcher has one table entry). Signals are caught with handlers that
// only write the signal number into a pipe; the dispatcher thread (or, in console mode, a relay thread)
// reads the pipe and calls the handler, so handlers run as ordinary code and may lock and report.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/service/service_status.h"

namespace qvnx::service {

using ServiceMainFunction = std::function<void(const std::vector<std::string>& args)>;
using ControlHandler = std::function<void(uint32_t control)>;
using ConsoleHandler = std::function<bool(uint32_t console_event)>;

// Identifies the registered service in SetServiceStatus; 0 is "none".
using StatusHandle = uintptr_t;

constexpr uint32_t CTRL_C_EVENT = 0;
constexpr uint32_t CTRL_BREAK_EVENT = 1;
constexpr uint32_t CTRL_CLOSE_EVENT = 2;
constexpr uint32_t CTRL_SHUTDOWN_EVENT = 6;

// Win32 codes of the dispatcher.
constexpr uint32_t ERROR_FAILED_SERVICE_CONTROLLER_CONNECT = 1063;

// Runs `service_main(args)` on a new thread and delivers controls until it returns. args[0] is the
// service name (the first argument the control manager gives a service program, see StartService).
// Returns ERROR_SUCCESS when the entry ran; ERROR_FAILED_SERVICE_CONTROLLER_CONNECT when args[0] names
// no service of the service database (service_control.h) or the signals cannot be caught; ERROR_SERVICE_ALREADY_RUNNING when another live
// process holds the service's status record in a state other than stopped.
uint32_t RunServiceDispatcher(const ServiceMainFunction& service_main, const std::vector<std::string>& args);

// Registers the control handler of the service `name`; returns its status handle, or 0 when the name is
// not a valid service name. A later registration replaces the earlier one.
StatusHandle RegisterServiceCtrlHandler(std::string_view name, ControlHandler handler);

// Reports `status` for the service of `handle`: writes the status record and notifies systemd. False
// (nothing reported) for an unknown handle or when the record cannot be written.
bool SetServiceStatus(StatusHandle handle, const ServiceStatus& status);

// Installs the console control handler (see above); replaces an earlier one. False when the signals
// cannot be caught.
bool SetConsoleCtrlHandler(ConsoleHandler handler);

// The full path of the running program file (/proc/self/exe), empty when it cannot be read.
std::string ProgramFilePath();

// The systemd notification for a status report of process `pid` (without MAINPID when pid is 0).
std::string NotifyMessageFor(const ServiceStatus& status, int32_t pid);
// Sends `message` to $NOTIFY_SOCKET ("@name" is an abstract socket). True when sent or when
// NOTIFY_SOCKET is not set.
bool NotifySystemd(std::string_view message);

// Tests only: called with every status that SetServiceStatus reports (nullptr removes it), and a reset of
// the registration.
void SetStatusObserverForTest(std::function<void(const std::string& name, const ServiceStatus&)> observer);
void ResetServiceHostForTest();

}  // namespace qvnx::service
