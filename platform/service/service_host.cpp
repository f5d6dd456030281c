/*
 * Runs a service inside its own process and turns signals into service controls.
 * RunServiceDispatcher starts the service's main function on a second thread and stays in a loop
 * that takes signals from the relay and passes them through Deliver to the registered handler. The
 * service has to register its handler before SetServiceStatus accepts a report; each report goes
 * to the status record and to systemd, and wakes the loop, as it may let a waiting stop through.
 * SetConsoleCtrlHandler is a separate way in, with a relay thread of its own. All of them share
 * one HostState under one mutex.
 */
#include "platform/service/service_host.h"

#include <signal.h>
#include <stddef.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/service/service_control.h"
#include "platform/service/signal_relay.h"

namespace qvnx::service {

namespace {

constexpr StatusHandle kTheHandle = 1;

struct HostState {
  std::mutex mu;
  bool registered = false;
  std::string name;
  ControlHandler handler;
  ServiceStatus last;
  bool reported = false;
  uint64_t sequence = 0;
  uint64_t start_time = 0;
  // A stop that came before the service accepted stops; Deliver tries it again after each report.
  bool held_stop = false;
  std::function<void(const std::string&, const ServiceStatus&)> observer;
  ConsoleHandler console;
  bool console_relay_started = false;
};

HostState& State() {
  static HostState* s = new HostState();  // lives until exit: relay threads may still use it
  return *s;
}

uint32_t ControlForSignal(int signo) {
  switch (signo) {
    case SIGTERM:
    case SIGINT: return SERVICE_CONTROL_STOP;
    case SIGUSR1: return SERVICE_CONTROL_PAUSE;
    case SIGUSR2: return SERVICE_CONTROL_CONTINUE;
    default: return 0;
  }
}

uint32_t ConsoleEventForSignal(int signo) {
  switch (signo) {
    case SIGINT: return CTRL_C_EVENT;
    case SIGQUIT: return CTRL_BREAK_EVENT;
    case SIGHUP: return CTRL_CLOSE_EVENT;
    default: return CTRL_SHUTDOWN_EVENT;
  }
}

bool Accepts(const ServiceStatus& s, uint32_t control) {
  if (s.current_state == SERVICE_STOPPED) return false;
  switch (control) {
    case SERVICE_CONTROL_INTERROGATE: return true;
    case SERVICE_CONTROL_STOP: return (s.controls_accepted & SERVICE_ACCEPT_STOP) != 0;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE: return (s.controls_accepted & SERVICE_ACCEPT_PAUSE_CONTINUE) != 0;
    default: return false;
  }
}

// Hands `control` (0: only a held stop) to the registered handler when the last report accepts it.
void Deliver(uint32_t control) {
  HostState& st = State();
  ControlHandler handler;
  {
    std::lock_guard<std::mutex> g(st.mu);
    if (control == 0) {
      if (!st.held_stop) return;
      control = SERVICE_CONTROL_STOP;
    }
    // A SIGTERM during start-up, before stops are accepted, sets held_stop. When the service then
    // reports running with stops accepted, SetServiceStatus wakes the loop, which calls with 0:
    // the stop is tried again, passes and clears the flag. A stopped service holds nothing, and
    // pause and continue are dropped when refused.
    bool accepted = st.registered && st.reported && Accepts(st.last, control);
    if (control == SERVICE_CONTROL_STOP) {
      bool stopped = st.reported && st.last.current_state == SERVICE_STOPPED;
      st.held_stop = !accepted && !stopped;
    }
    if (!accepted) return;
    // Copied here and called after the lock is released: a handler that reports its status takes
    // the same mutex in SetServiceStatus and would otherwise block forever.
    handler = st.handler;
  }
  if (handler) handler(control);
}

void ConsoleRelayLoop() {
  for (;;) {
    int signo = relay::Next();
    if (signo == 0) continue;
    ConsoleHandler handler;
    {
      std::lock_guard<std::mutex> g(State().mu);
      handler = State().console;
    }
    if (!handler || !handler(ConsoleEventForSignal(signo))) relay::RaiseWithDefault(signo);
  }
}

}  // namespace

uint32_t RunServiceDispatcher(const ServiceMainFunction& service_main, const std::vector<std::string>& args) {
  ServiceConfig config;
  // Only a service of the database is run, as only the control manager starts service programs.
  if (args.empty() || QueryServiceConfig(args[0], config) != ERROR_SUCCESS) {
    return ERROR_FAILED_SERVICE_CONTROLLER_CONNECT;
  }
  StatusRecord rec;
  // When StartService launched this process, the record already names it as start pending, so its
  // own id must not count as another instance.
  if (ReadStatusRecord(args[0], rec) && rec.pid != ::getpid() &&
      rec.status.current_state != SERVICE_STOPPED && ProcessIsAlive(rec.pid, rec.start_time)) {
    return ERROR_SERVICE_ALREADY_RUNNING;
  }
  if (!relay::Install({SIGTERM, SIGINT, SIGUSR1, SIGUSR2})) return ERROR_FAILED_SERVICE_CONTROLLER_CONNECT;
  std::atomic<bool> done{false};
  std::thread entry;
  try {
    entry = std::thread([&] {
      service_main(args);
      // Set before the wake, so that the loop finds it when relay::Next returns; without the wake
      // the loop would sit there until the next signal.
      done.store(true);
      relay::Wake();
    });
  } catch (const std::system_error&) {
    return ERROR_FAILED_SERVICE_CONTROLLER_CONNECT;
  }
  while (!done.load()) {
    int signo = relay::Next();
    Deliver(signo == 0 ? 0 : ControlForSignal(signo));
  }
  entry.join();
  return ERROR_SUCCESS;
}

StatusHandle RegisterServiceCtrlHandler(std::string_view name, ControlHandler handler) {
  if (!IsValidServiceName(name)) return 0;
  HostState& st = State();
  std::lock_guard<std::mutex> g(st.mu);
  st.registered = true;
  st.name = std::string(name);
  st.handler = std::move(handler);
  st.start_time = ProcessStartTime(::getpid());
  return kTheHandle;
}

bool SetServiceStatus(StatusHandle handle, const ServiceStatus& status) {
  HostState& st = State();
  std::function<void(const std::string&, const ServiceStatus&)> observer;
  std::string name;
  {
    std::lock_guard<std::mutex> g(st.mu);
    if (handle != kTheHandle || !st.registered) return false;
    StatusRecord rec;
    rec.name = st.name;
    rec.pid = ::getpid();
    rec.start_time = st.start_time;
    rec.sequence = ++st.sequence;
    rec.status = status;
    // The last report is replaced only after the record is written, so controls are judged by the
    // same status that other processes can read.
    if (!WriteStatusRecord(rec)) return false;
    st.last = status;
    st.reported = true;
    observer = st.observer;
    name = st.name;
  }
  NotifySystemd(NotifyMessageFor(status, ::getpid()));
  if (observer) observer(name, status);
  relay::Wake();  // a held stop may be accepted now
  return true;
}

bool SetConsoleCtrlHandler(ConsoleHandler handler) {
  HostState& st = State();
  {
    std::lock_guard<std::mutex> g(st.mu);
    st.console = std::move(handler);
    // The relay thread reads the handler afresh for each signal, so later calls only have to
    // replace it.
    if (st.console_relay_started) return true;
  }
  if (!relay::Install({SIGINT, SIGQUIT, SIGHUP, SIGTERM})) return false;
  try {
    std::thread(ConsoleRelayLoop).detach();
  } catch (const std::system_error&) {
    return false;
  }
  std::lock_guard<std::mutex> g(st.mu);
  st.console_relay_started = true;
  return true;
}

std::string ProgramFilePath() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string NotifyMessageFor(const ServiceStatus& s, int32_t pid) {
  std::string msg;
  switch (s.current_state) {
    case SERVICE_RUNNING: msg = "READY=1\nSTATUS=Running"; break;
    case SERVICE_PAUSED: msg = "STATUS=Paused"; break;
    case SERVICE_STOP_PENDING: msg = "STOPPING=1\nSTATUS=Stopping"; break;
    case SERVICE_STOPPED: msg = base::Format("STATUS=Stopped (exit code %u)", s.win32_exit_code); break;
    default: msg = std::string("STATUS=") + StateName(s.current_state); break;
  }
  bool pending = s.current_state == SERVICE_START_PENDING || s.current_state == SERVICE_STOP_PENDING ||
                 s.current_state == SERVICE_PAUSE_PENDING || s.current_state == SERVICE_CONTINUE_PENDING;
  if (pending && s.wait_hint > 0) {
    // The hint is in milliseconds and systemd wants microseconds: 3000 becomes 3000000. It is
    // widened to 64 bits first, since hints above 4294967 would overflow 32 bits.
    msg += base::Format("\nEXTEND_TIMEOUT_USEC=%llu", static_cast<unsigned long long>(s.wait_hint) * 1000ULL);
  }
  if (pid > 0) msg += base::Format("\nMAINPID=%d", pid);
  return msg;
}

bool NotifySystemd(std::string_view message) {
  const char* path = std::getenv("NOTIFY_SOCKET");
  if (path == nullptr || *path == '\0') return true;
  std::string_view p(path);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if ((p[0] != '/' && p[0] != '@') || p.size() >= sizeof(addr.sun_path)) return false;
  p.copy(addr.sun_path, p.size());
  if (p[0] == '@') addr.sun_path[0] = '\0';
  // A path counts its ending zero byte; an abstract name, whose '@' has become a zero byte, does
  // not, because an extra byte would be part of the name. With sun_path at offset 2, "/run/n"
  // gives 9 and "@ab" gives 5.
  socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + p.size() + (p[0] == '/' ? 1 : 0));
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ssize_t n = ::sendto(fd, message.data(), message.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), len);
  ::close(fd);
  return n == static_cast<ssize_t>(message.size());
}

void SetStatusObserverForTest(std::function<void(const std::string&, const ServiceStatus&)> observer) {
  std::lock_guard<std::mutex> g(State().mu);
  State().observer = std::move(observer);
}

void ResetServiceHostForTest() {
  HostState& st = State();
  std::lock_guard<std::mutex> g(st.mu);
  // The observer, the console handler and the relay flag stay as they are; a console relay thread
  // once started goes on running.
  st.registered = false;
  st.name.clear();
  st.handler = nullptr;
  st.last = ServiceStatus{};
  st.reported = false;
  st.sequence = 0;
  st.held_stop = false;
}

}  // namespace qvnx::service
