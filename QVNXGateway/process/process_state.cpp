// Process-wide state of the service and the small operations the other areas call.

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "QVNXGateway/process/service_process.h"
#include "QVNXGateway/process/message_loop.h"
#include "QVNXGateway/process/process_state.h"

using qvnx::sync::Event;
using qvnx::sync::kWaitTimeout;

ProcessState& Process() {
  static ProcessState* state = new ProcessState();  // never freed: threads may outlive main
  return *state;
}

// Clears the events before raising the flag, so that a thread which sees events_exist set does not
// meet signals left from an earlier run.
void CreateServiceEvents() {
  ProcessState& s = Process();
  s.stop_event.Reset();
  s.pause_event.Reset();
  s.continue_event.Reset();
  s.main_done_event.Reset();
  s.events_exist.store(true);
}

// Only the flag changes. The event objects live on in the process state, so a pointer obtained
// earlier from GetStopEvent stays valid.
void CloseServiceEvents() { Process().events_exist.store(false); }

namespace {

void ResetShell(ShellState& s) {
  {
    std::lock_guard<std::mutex> g(s.mu);
    s.service_args.clear();
    s.command_line.clear();
    s.main_worker.reset();
  }
  s.start_check_point.store(0);
  s.pause_check_point.store(0);
  s.continue_check_point.store(0);
  s.stop_check_point.store(0);
  s.fail_thread_start.store(-1);
}

void ResetGateway(GatewayState& s) {
  s.mode.store(nullptr);
  {
    std::lock_guard<std::mutex> g(s.lock);
    s.failure.clear();
    s.event_source.reset();
  }
  s.new_mail_made.store(false);
}

void ResetMainWorker(MainWorkerState& s) {
  s.phase.store(MainWorkerPhase::kNotBegun);
  std::lock_guard<std::mutex> g(s.reference_lock);
  s.lock_reference.reset();
}

}  // namespace

// Takes the locks one after another, never two together, so no lock order arises. The four service
// events keep their signals here; CreateServiceEvents is what clears them.
void ResetProcessStateForTest() {
  ProcessState& s = Process();
  {
    std::lock_guard<std::mutex> g(s.mu);
    s.service_name.clear();
    s.status = qvnx::service::ServiceStatus{};
    s.status_handle = 0;
  }
  s.service_mode.store(1);
  s.events_exist.store(false);
  s.exit_code.store(0);
  s.specific_exit_code.store(0);

  ResetShell(s.shell);
  ResetGateway(s.gateway);
  s.objects.shutdown.store(false);
  s.intake.directory_unanswered.store(false);
  ResetMainWorker(s.worker);
  {
    std::lock_guard<std::mutex> g(s.events.source_lock);
    s.events.source = product::kExchangeServiceName;
  }
  std::lock_guard<std::mutex> g(s.intake.taken_lock);
  s.intake.taken_envelopes.clear();
}

int IsServiceMode() { return Process().service_mode.load(); }

Event* GetStopEvent() { return Process().events_exist.load() ? &Process().stop_event : nullptr; }

void SignalServiceStop() {
  if (Event* stop = GetStopEvent()) stop->Set();
}

HRESULT SetMainDoneEvent() {
  if (!Process().events_exist.load()) return E_FAIL;
  Process().main_done_event.Set();
  return S_OK;
}

void SetServiceExitCode(uint32_t win32_exit_code, uint32_t service_specific_exit_code) {
  Process().exit_code.store(win32_exit_code);
  Process().specific_exit_code.store(service_specific_exit_code);
}

// The buffer must hold 257 bytes: up to 256 characters and the terminator. A name of 300
// characters is cut to 256, with the zero at index 256.
int32_t GetServiceName(char* buffer) {
  std::string name = GetServiceName();
  size_t n = std::min<size_t>(name.size(), 256);
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return 0;
}

std::string GetServiceName() {
  std::lock_guard<std::mutex> g(Process().mu);
  return Process().service_name;
}

// Called from working loops: returns at once while the service runs, blocks while it is paused,
// and returns kHrStopRequested once it is to stop.
HRESULT CheckPauseOrStop() {
  ProcessState& s = Process();
  if (!s.events_exist.load()) return E_FAIL;
  // Stop first: once stopped, a continue left set from an earlier resume must not keep the loop going.
  if (s.stop_event.IsSet()) return kHrStopRequested;
  if (!s.pause_event.IsSet() || s.continue_event.IsSet()) return S_OK;
  // Stop is waited for along with continue, otherwise a service stopped while paused would never
  // leave this wait.
  int which = qvnx::sync::WaitForAny({&s.stop_event, &s.continue_event}, qvnx::sync::kInfinite);
  if (which == 0) return kHrStopRequested;
  return which == 1 ? S_OK : E_FAIL;
}

namespace {

// Waits for the first of `events` (given in the order stop, pause, continue) and maps it to its code.
[[nodiscard]] HRESULT WaitForEvents(std::initializer_list<std::pair<Event*, uint32_t>> events, uint32_t timeout_ms,
                      uint32_t* code) {
  // Without events the code is still set to stop, so a caller that looks only at the code ends its
  // loop.
  if (!Process().events_exist.load()) {
    *code = kWaitCodeStop;
    return E_FAIL;
  }
  std::vector<Event*> list;
  for (const auto& e : events) list.push_back(e.first);
  // The index counts within the list passed in, so it must be mapped through the pairs: index 1
  // means pause in WaitForServiceControl but continue in WaitForStopOrContinue. A time-out is not
  // an error: it gives S_OK with kWaitCodeNone.
  int which = qvnx::sync::WaitForAny(std::span<Event* const>(list.data(), list.size()), timeout_ms);
  *code = which == kWaitTimeout ? kWaitCodeNone : (events.begin() + which)->second;
  return S_OK;
}

}  // namespace

HRESULT WaitForServiceControl(uint32_t timeout_ms, uint32_t* code) {
  ProcessState& s = Process();
  return WaitForEvents({{&s.stop_event, kWaitCodeStop},
                        {&s.pause_event, kWaitCodePause},
                        {&s.continue_event, kWaitCodeContinue}},
                       timeout_ms, code);
}

HRESULT WaitForStopOrContinue(uint32_t timeout_ms, uint32_t* code) {
  ProcessState& s = Process();
  return WaitForEvents({{&s.stop_event, kWaitCodeStop}, {&s.continue_event, kWaitCodeContinue}}, timeout_ms,
                       code);
}

HRESULT WaitForStop(uint32_t timeout_ms, uint32_t* code) {
  return WaitForEvents({{&Process().stop_event, kWaitCodeStop}}, timeout_ms, code);
}

// Records the status even outside service mode, where it then returns true without reporting. In
// service mode a failed report signals the stop event, so the service begins to shut down.
bool ReportServiceStatus(uint32_t state, uint32_t win32_exit_code, uint32_t service_specific_exit_code,
                         uint32_t check_point, uint32_t wait_hint) {
  using namespace qvnx::service;
  ProcessState& s = Process();
  ServiceStatus record;
  StatusHandle handle;
  {
    std::lock_guard<std::mutex> g(s.mu);
    s.status.service_type = SERVICE_WIN32_OWN_PROCESS;
    s.status.current_state = state;
    // No controls are accepted while the start is pending; in every other state stop, pause and
    // continue are.
    s.status.controls_accepted =
        state == SERVICE_START_PENDING ? 0 : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
    s.status.win32_exit_code = win32_exit_code;
    s.status.service_specific_exit_code = service_specific_exit_code;
    s.status.check_point = check_point;
    s.status.wait_hint = wait_hint;
    // Copied under the lock so that the call to SetServiceStatus can be made without holding it.
    record = s.status;
    handle = s.status_handle;
  }
  if (!IsServiceMode()) return true;
  if (!SetServiceStatus(handle, record)) {
    SignalServiceStop();
    return false;
  }
  return true;
}

int FormatToBuffer(char* buffer, size_t size, const char* format, ...) {
  if (buffer == nullptr || size == 0) return -1;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  // vsnprintf returns the length the full text needs, so a result of size or more means it was
  // cut. With size 4, "abcd" leaves "abc" and a terminator in the buffer and returns -1.
  return (n < 0 || static_cast<size_t>(n) >= size) ? -1 : n;
}

// On a thread that owns a loop, messages are still dispatched during the wait, so the procedure
// may run inside this call; other threads just sleep.
void PumpMessages(uint32_t ms) {
  if (MessageLoop* loop = MessageLoop::Current()) {
    loop->Pump(ms);
  } else {
    qvnx::sync::SleepMs(ms);
  }
}
