// The service entry and the control handlers.

#include "QVNXGateway/service/gateway_hooks.h"
#include "QVNXGateway/process/service_process.h"
#include "QVNXGateway/service/service_shell.h"
#include "platform/base/strings.h"

using namespace qvnx::service;

namespace {

uint32_t CurrentState() {
  std::lock_guard<std::mutex> g(Process().mu);
  return Process().status.current_state;
}

// The control handlers report the new state and go on whatever the control manager answers: a refused
// report sets the stop event itself (ReportServiceStatus), so the service stops.

void ServiceStop() {
  (void)ReportServiceStatus(SERVICE_STOP_PENDING, 0, 0, ++Shell().stop_check_point, kServiceWaitHint);
  SignalServiceStop();
}

void ServicePause() {
  if (CurrentState() != SERVICE_RUNNING) return;
  (void)ReportServiceStatus(SERVICE_PAUSED, 0, 0, ++Shell().pause_check_point, kServiceWaitHint);
  Process().continue_event.Reset();
  Process().pause_event.Set();
}

void ServiceContinue() {
  if (CurrentState() != SERVICE_PAUSED) return;
  (void)ReportServiceStatus(SERVICE_RUNNING, 0, 0, ++Shell().continue_check_point, kServiceWaitHint);
  Process().pause_event.Reset();
  Process().continue_event.Set();
}

// Reports the start in progress, creates the service's events, starts the service thread and reports
// "running"; false when the service could not be brought that far.
bool BringServiceUp(std::unique_ptr<qvnx::sync::Thread>& service_thread) {
  ShellState& s = Shell();
  if (!ReportServiceStatus(SERVICE_START_PENDING, 0, 0, ++s.start_check_point, kServiceWaitHint)) return false;
  CreateServiceEvents();
  if (!ReportServiceStatus(SERVICE_START_PENDING, 0, 0, ++s.start_check_point, kServiceWaitHint)) return false;
  service_thread = StartShellThread(ShellThread::kServiceThread, ServiceThread);
  if (!service_thread) return false;
  return ReportServiceStatus(SERVICE_RUNNING, 0, 0, 0, 0);
}

}  // namespace

std::string ServiceNameFromPath(const std::string& path) {
  size_t cut = path.find_last_of(":\\/");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  name = name.substr(0, name.find('.'));
  return name.substr(0, 255);
}

void ServiceMain(const std::vector<std::string>& args) {
  ProcessState& p = Process();
  std::string name = ServiceNameFromPath(args.empty() ? std::string() : args[0]);
  {
    std::lock_guard<std::mutex> g(Shell().mu);
    Shell().service_args = args;
  }
  {
    std::lock_guard<std::mutex> g(p.mu);
    p.service_name = name;
    p.status_handle = 0;
  }
  bool registered = true;
  if (IsServiceMode()) {
    StatusHandle handle = RegisterServiceCtrlHandler(name, ServiceControlHandler);
    std::lock_guard<std::mutex> g(p.mu);
    p.status_handle = handle;
    registered = handle != 0;
  }

  bool dcom = false;
  if (registered && args.size() >= 2) {
    ShellTrace("ServiceMain Args");
    ShellTrace(args[1]);
    dcom = qvnx::base::EqualsNoCase(args[1], "-DCOM");
  }

  std::unique_ptr<qvnx::sync::Thread> service_thread;
  if (registered && !dcom) {
    if (BringServiceUp(service_thread)) {
      service_thread->Join();
      GetGatewayHooks().revoke_class_objects();
    } else if (p.exit_code.load() == 0) {
      // Never reached "running": say so with the start-up failure code rather than a clean 0.
      SetServiceExitCode(kExitStartupFailed, 0);
    }
    if (service_thread) service_thread->Join();
  }

  service_thread.reset();
  CloseServiceEvents();
  PumpMessages(FinalPumpMs());
  bool have_handle;
  {
    std::lock_guard<std::mutex> g(p.mu);
    have_handle = p.status_handle != 0;
  }
  // The last report: the service ends whether or not the control manager took it.
  if (have_handle) (void)ReportServiceStatus(SERVICE_STOPPED, p.exit_code.load(), p.specific_exit_code.load(), 0, 0);
}

void ServiceControlHandler(uint32_t control) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
      ServiceStop();
      return;
    case SERVICE_CONTROL_PAUSE:
      ServicePause();
      break;
    case SERVICE_CONTROL_CONTINUE:
      ServiceContinue();
      break;
    default:
      break;
  }
  (void)ReportServiceStatus(CurrentState(), 0, 0, 0, 0);
}

bool ConsoleControlHandler(uint32_t console_event) {
  // Ctrl+C and Ctrl+Break, a closed console (SIGHUP) and a shutdown (SIGTERM, which is how supervisors
  // stop a process) all run the whole stop, so queued and running messages are finished and logged.
  switch (console_event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      SignalServiceStop();
      return true;
    default:
      return false;
  }
}
