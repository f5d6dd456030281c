// A minimal service for the layer's tests: reports start pending, running (accepting stop and
// pause/continue), answers the controls, and on stop reports stopped with the exit code given as
// "exit=<n>". "start-ms=<n>" stays start pending (accepting nothing) for n ms first.
// Each reported state ("state <n>") and each control handed to it ("control <n>") is written to standard
// output as it happens, so a test can read the order afterwards from the service's output file.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/strings.h"
#include "platform/service/service_host.h"
#include "platform/sync/event.h"

using namespace qvnx::service;

namespace {

qvnx::sync::Event g_stop;
StatusHandle g_handle = 0;
ServiceStatus g_status;

void Trace(const char* what, uint32_t value) {
  std::printf("%s %u\n", what, value);
  std::fflush(stdout);
}

void Report(uint32_t state) {
  Trace("state", state);
  g_status.current_state = state;
  g_status.controls_accepted =
      state == SERVICE_START_PENDING ? 0 : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
  SetServiceStatus(g_handle, g_status);
}

void Handler(uint32_t control) {
  Trace("control", control);
  switch (control) {
    case SERVICE_CONTROL_STOP: Report(SERVICE_STOP_PENDING); g_stop.Set(); break;
    case SERVICE_CONTROL_PAUSE: Report(SERVICE_PAUSED); break;
    case SERVICE_CONTROL_CONTINUE: Report(SERVICE_RUNNING); break;
    default: Report(g_status.current_state); break;
  }
}

void Main(const std::vector<std::string>& args) {
  uint32_t exit_code = 0;
  uint32_t start_ms = 0;
  for (const std::string& a : args) {
    if (a.rfind("exit=", 0) == 0) exit_code = qvnx::base::StrToUL32(a.substr(5), 10);
    if (a.rfind("start-ms=", 0) == 0) start_ms = qvnx::base::StrToUL32(a.substr(9), 10);
  }
  g_handle = RegisterServiceCtrlHandler(args[0], Handler);
  Report(SERVICE_START_PENDING);
  g_stop.Wait(start_ms);
  Report(SERVICE_RUNNING);
  g_stop.Wait(qvnx::sync::kInfinite);
  g_status.win32_exit_code = exit_code;
  Report(SERVICE_STOPPED);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return static_cast<int>(RunServiceDispatcher(Main, args));
}
