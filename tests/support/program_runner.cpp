/*
 * Starts child programs with stdout and stderr joined in one pipe and turns their wait status into
 * a ProgramResult. RunProgram reads the pipe to its end and then reaps the child.
 * BackgroundProgram::Wait instead alternates short drains with non-blocking waitpid calls, keeping
 * the collected output in the object between calls.
 */
#include "tests/support/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace qvnx::testing {

namespace {

// Starts the program with stdout and stderr into a pipe; returns its pid (or -1) and the read end.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, int& read_fd) {
  int fds[2];
  // Close-on-exec keeps the original ends out of the child, while the copies on 1 and 2 stay open
  // there. The parent must close its own write end after the spawn, or its reads would never see
  // end of file.
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return -1;
  }
  read_fd = fds[0];
  return pid;
}

// Only the first poll waits for `timeout_ms`; once data has come, the rest is taken without
// waiting.
void Drain(int fd, std::string& into, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  char buf[4096];
  while (::poll(&p, 1, timeout_ms) > 0) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    into.append(buf, static_cast<size_t>(n));
    timeout_ms = 0;
  }
}

// Exit status 3 gives exit_code 3 and signal 0; death by SIGKILL gives exit_code -1 and signal 9.
void Fill(int status, ProgramResult& r) {
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  ProgramResult r;
  int fd = -1;
  pid_t pid = Spawn(program, args, fd);
  if (pid < 0) return r;
  char buf[4096];
  // Reading comes before waitpid: a child blocked on a full pipe would never exit.
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.output.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Fill(status, r);
  return r;
}

BackgroundProgram::BackgroundProgram(const std::string& program, const std::vector<std::string>& args) {
  pid_ = Spawn(program, args, output_fd_);
}

BackgroundProgram::~BackgroundProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status;
    ::waitpid(pid_, &status, 0);
  }
  if (output_fd_ >= 0) ::close(output_fd_);
}

void BackgroundProgram::Signal(int signo) {
  if (pid_ > 0) ::kill(pid_, signo);
}

bool BackgroundProgram::Wait(int timeout_ms, ProgramResult& result) {
  if (pid_ <= 0) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Emptying the pipe lets a talkative child go on to its end; while the pipe is quiet, the 10
    // ms wait paces the loop.
    Drain(output_fd_, output_, 10);
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Picks up what the child wrote between the last drain and its exit.
      Drain(output_fd_, output_, 0);
      // The reaped pid may be reused, so Signal and the destructor must no longer see it. A
      // further Wait returns false.
      pid_ = -1;
      result = ProgramResult{};
      Fill(status, result);
      result.output = output_;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

// The condition is tested before the clock, so it runs at least once even with a time-out of 0.
bool WaitUntil(int timeout_ms, const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace qvnx::testing
