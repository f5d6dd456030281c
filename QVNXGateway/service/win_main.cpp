// The program entry: registration verbs, the start delay, and the choice between service and console mode.

#include <cstdio>
#include <cstdlib>

#include "QVNXGateway/events/event_writers.h"
#include "common/config/product_names.h"
#include "QVNXGateway/service/gateway_hooks.h"
#include "QVNXGateway/service/server_registration.h"
#include "QVNXGateway/process/service_process.h"
#include "QVNXGateway/service/service_shell.h"
#include "platform/base/strings.h"
#include "platform/sync/clock.h"

using qvnx::base::EqualsNoCase;

namespace {

// The process exit status of an HRESULT: 0 for success, else 1 (the full code goes to stderr, since a
// process exit status keeps only 8 bits).
int ExitStatusOf(const char* verb, HRESULT hr) {
  if (SUCCEEDED(hr)) return 0;
  std::fprintf(stderr, "%s failed: %x\n", verb, static_cast<uint32_t>(hr));
  return 1;
}

int RegServer() {
  HRESULT hr = RegisterServer(product::kExchangeServiceName);
  if (FAILED(hr)) std::fprintf(stderr, "Registration Failed\n%x\n", static_cast<uint32_t>(hr));
  return FAILED(hr) ? 1 : 0;
}

// The Exchange install verb registers the classes as well, so the console reaches the service it
// installs (the classes name the service that hosts them); 1 when either step failed.
int RegEXService() {
  const int classes = RegServer();
  const int entry = InstallServiceEntry(product::kExchangeServiceName, {"msexchangesa", "msexchangeis", "msexchangemta"},
                                        "Text Messaging connector for Microsoft Exchange Server");
  return classes != 0 ? classes : entry;
}

// The standalone install verb ends with 0 whatever its steps gave (setup runs it and goes on); a step
// that failed says so on stderr.
int RegSVService() {
  HRESULT hr = RegisterServer(product::kStandaloneServiceName);
  if (FAILED(hr)) std::fprintf(stderr, "Registration Failed\n%x\n", static_cast<uint32_t>(hr));
  if (InstallServiceEntry(product::kStandaloneServiceName, {}, "Text Messaging Server") != 0) {
    std::fprintf(stderr, "Service entry not installed\n");
  }
  hr = GetGatewayHooks().write_standalone_defaults();
  if (FAILED(hr)) std::fprintf(stderr, "Standalone defaults not written\n%x\n", static_cast<uint32_t>(hr));
  return 0;
}

// The standalone remove verb: a service entry already gone is only noted on stderr; the exit status is
// that of removing the classes (1 when nothing was registered).
int UnregSVService() {
  if (RemoveServiceEntry(product::kStandaloneServiceName) != 0) std::fprintf(stderr, "Service entry not removed\n");
  return ExitStatusOf("UnregServer", UnregisterServer());
}

struct Verb {
  const char* name;
  int (*run)();
};

const Verb kVerbs[] = {
    {"RegServer", RegServer},
    {"UnregServer", [] { return ExitStatusOf("UnregServer", UnregisterServer()); }},
    {"RegEXService", RegEXService},
    {"UnregEXService", [] { return RemoveServiceEntry(product::kExchangeServiceName); }},
    {"RegSVService", RegSVService},
    {"UnregSVService", UnregSVService},
};

}  // namespace

void ShellTrace(const std::string& text) { TraceEvent(kTraceService, text); }

std::string VerbOfArgument(const std::string& argument) {
  size_t begin = argument.find_first_not_of("-/");
  if (begin == std::string::npos) return std::string();
  size_t end = argument.find_first_of("-/", begin);
  return argument.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

namespace {

// Milliseconds from the environment variable `name` when it holds a number, else `fallback`.
uint32_t MsFromEnvironment(const char* name, uint32_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  size_t used = 0;
  uint32_t ms = qvnx::base::StrToUL32(text, 10, &used);
  return used == 0 ? fallback : ms;
}

}  // namespace

void SetClockFromEnvironment() {
  const char* text = std::getenv("QVNX_CLOCK_START");
  if (text == nullptr || *text == '\0') return;
  size_t used = 0;
  const uint32_t start = qvnx::base::StrToUL32(text, 10, &used);
  if (used == 0 || start == 0) return;
  // Never destroyed: threads may still read the time while the program exits.
  static qvnx::sync::ScaledClock* clock = new qvnx::sync::ScaledClock(1, static_cast<time_t>(start));
  qvnx::sync::SetClock(clock);
}

uint32_t StartDelayMs() { return MsFromEnvironment("QVNX_START_DELAY_MS", kStartDelayMs); }

uint32_t FinalPumpMs() { return MsFromEnvironment("QVNX_FINAL_PAUSE_MS", kFinalPumpMs); }

int WinMain(const std::vector<std::string>& args) {
  ReadDebugMask();
  SetClockFromEnvironment();
  ShellTrace("In WinMain");

  if (!args.empty()) {
    std::string verb = VerbOfArgument(args[0]);
    for (const Verb& v : kVerbs) {
      if (!verb.empty() && EqualsNoCase(verb, v.name)) return v.run();
    }
  }

  qvnx::sync::SleepMs(StartDelayMs());

  ShellState& s = Shell();
  bool console = !args.empty() && EqualsNoCase(args[0], "NOTSERV");
  {
    std::lock_guard<std::mutex> g(s.mu);
    s.command_line.clear();
    for (const std::string& a : args) s.command_line += (s.command_line.empty() ? "" : " ") + a;
  }
  Process().service_mode.store(console ? 0 : 1);

  if (console) {
    qvnx::service::SetConsoleCtrlHandler(ConsoleControlHandler);
    if (args.size() >= 2) ServiceMain(std::vector<std::string>(args.begin() + 1, args.end()));
  } else if (qvnx::service::RunServiceDispatcher(ServiceMain, args) != 0) {
    SignalServiceStop();
  }

  ShellTrace("WinMain Ending");
  return 0;
}
