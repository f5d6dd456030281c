/*
 * Drives a Node.js child process over two pipes that carry one JSON object per line: commands go
 * to its standard input, events come from its standard output. The constructor spawns it, starts
 * the reader thread and waits for the "listening" event, whose port makes ok() true. ReadEvents
 * queues what arrives, and Take removes the oldest match; Command and TakePdu are built on Take.
 * The mutex guards the queue and the end-of-output flag, while the remaining state belongs to the
 * test thread.
 */
#include "tests/support/smsc_simulator.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/base/files.h"

extern char** environ;

namespace qvnx::testing {

namespace {

namespace fs = std::filesystem;

// Searches PATH by hand because posix_spawn does not, and so that a missing node gets its own
// message. An empty element means the current directory: "/a::/b" tries "/a", "." and "/b". The <=
// in the loop condition also admits the empty element after a trailing colon.
std::string FindNode() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    for (const char* name : {"node", "nodejs"}) {
      fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return "";
}

}  // namespace

SmscSimulator::SmscSimulator() {
  const fs::path peers = fs::path(QVNX_SOURCE_ROOT) / "tests" / "peers";
  const std::string node = FindNode();
  if (node.empty()) {
    error_ = "node is not on PATH: install Node.js (scripts/setup-deps installs what the tests need)";
    return;
  }
  if (!fs::exists(peers / "node_modules" / "smpp" / "package.json")) {
    error_ = "the SMSC simulator's packages are missing in " + (peers / "node_modules").string() +
             ": run scripts/setup-deps (npm ci in tests/peers)";
    return;
  }
  ::signal(SIGPIPE, SIG_IGN);  // a simulator that died must fail the test, not kill it
  // `in` feeds the child's standard input and `out` carries its standard output. O_CLOEXEC keeps
  // the original descriptors out of the child; the dup2 copies at 0 and 1 do not inherit the flag.
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return;
  }
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    error_ = "pipe failed";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const std::string script = (peers / "smsc_sim.js").string();
  char* argv[] = {const_cast<char*>(node.c_str()), const_cast<char*>(script.c_str()), nullptr};
  int rc = ::posix_spawn(&pid_, node.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  // The child's ends are closed in this process by now; holding out[1] open would keep the reader
  // from ever seeing end of file.
  to_child_ = in[1];
  from_child_ = out[0];
  if (rc != 0) {
    pid_ = -1;
    error_ = "cannot start " + node;
    return;
  }
  reader_ = std::thread([this] { ReadEvents(); });
  // Allows 20 s for node to load, but returns early if the child exits, since end of output also
  // ends Take.
  auto listening = Take([](const Json& e) { return e.value("ev", "") == "listening"; }, 20000);
  if (!listening) {
    error_ = "the SMSC simulator did not start (see its messages above)";
    return;
  }
  port_ = static_cast<uint16_t>(listening->value("port", 0));
}

// Asks the child to quit, closes its input and kills it if it outlives the 10 s deadline. The
// reader is joined after that because the end of the child's output is what ends its loop, and the
// descriptor is closed once the thread no longer reads it.
SmscSimulator::~SmscSimulator() {
  if (to_child_ >= 0) {
    // Best effort: a simulator that already went away is reaped below all the same.
    (void)base::WriteAll(to_child_, "{\"op\":\"quit\"}\n");
    ::close(to_child_);
  }
  if (pid_ > 0) {
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (reader_.joinable()) reader_.join();
  if (from_child_ >= 0) ::close(from_child_);
}

// A read may end inside a line, so the remainder stays in `pending`: the chunks {"ev": and "ok"}
// plus a newline yield one event.
void SmscSimulator::ReadEvents() {
  std::string pending;
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(from_child_, chunk, sizeof(chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(chunk, static_cast<size_t>(n));
    size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      // Parses without exceptions, as one leaving this thread would end the test program. A line
      // that is not JSON becomes a "bad_line" event holding its text.
      Json event = Json::parse(line, nullptr, false);
      if (event.is_discarded()) event = Json{{"ev", "bad_line"}, {"text", line}};
      std::lock_guard<std::mutex> g(mu_);
      events_.push_back(std::move(event));
      cv_.notify_all();
    }
  }
  std::lock_guard<std::mutex> g(mu_);
  eof_ = true;
  cv_.notify_all();
}

// Rescans the queue at each wake-up and leaves events that do not match for later calls. `match`
// runs with the mutex held, so it must not call Take or Seen. Once the output has ended, the wait
// stops with an empty result.
std::optional<SmscSimulator::Json> SmscSimulator::Take(const std::function<bool(const Json&)>& match,
                                                       int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  std::optional<Json> found;
  cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    for (auto it = events_.begin(); it != events_.end(); ++it) {
      if (match(*it)) {
        found = std::move(*it);
        events_.erase(it);
        return true;
      }
    }
    return eof_;
  });
  return found;
}

// Session 0 stands for any session.
std::optional<SmscSimulator::Json> SmscSimulator::TakePdu(const std::string& command, int session,
                                                          int timeout_ms) {
  return Take(
      [&](const Json& e) {
        return e.value("ev", "") == "pdu" && e.value("command", "") == command &&
               (session == 0 || e.value("session", 0) == session);
      },
      timeout_ms);
}

bool SmscSimulator::Seen(const std::function<bool(const Json&)>& match) {
  std::lock_guard<std::mutex> g(mu_);
  for (const Json& e : events_) {
    if (match(e)) return true;
  }
  return false;
}

// Acknowledgements are recognised by their "op" alone, so commands go one at a time. PDUs that
// arrive before the answer stay queued for TakePdu.
bool SmscSimulator::Command(const Json& command) {
  if (to_child_ < 0 || !base::WriteAll(to_child_, command.dump() + "\n")) {
    error_ = "the SMSC simulator is not running";
    return false;
  }
  const std::string op = command.value("op", "");
  auto answer = Take([&](const Json& e) {
    const std::string ev = e.value("ev", "");
    return (ev == "ok" || ev == "failed") && e.value("op", "") == op;
  });
  if (!answer) {
    error_ = "the SMSC simulator did not answer " + command.dump();
    return false;
  }
  if (answer->value("ev", "") == "failed") {
    error_ = "the SMSC simulator refused " + command.dump() + ": " + answer->value("message", "");
    return false;
  }
  return true;
}

}  // namespace qvnx::testing
