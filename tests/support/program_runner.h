#pragma once
// Running the built programs from integration tests: in the foreground with their output captured, or
// in the background with a handle to signal and wait for. They inherit the test's environment (so a
// TempRoot's QVNX_ROOT reaches them).

#include <stdlib.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace qvnx::testing {

struct ProgramResult {
  int exit_code = -1;  // the exit status, or -1 when ended by a signal
  int signal = 0;      // the signal that ended it, or 0
  std::string output;  // stdout and stderr together
};

// Runs `program` with `args` to its end.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args);

// A program running in the background; killed (SIGKILL) and reaped on destruction if still running.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::string& program, const std::vector<std::string>& args);
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void Signal(int signo);
  // Waits up to `timeout_ms` of real time for the end; true when it ended (result filled in).
  bool Wait(int timeout_ms, ProgramResult& result);

 private:
  pid_t pid_ = -1;
  int output_fd_ = -1;
  std::string output_;
};

// Polls `condition` every 10 ms for up to `timeout_ms` of real time.
bool WaitUntil(int timeout_ms, const std::function<bool()>& condition);

// Sets the service's start delay (QVNX_START_DELAY_MS, in milliseconds) for the programs started while
// it lives.
class StartDelay {
 public:
  explicit StartDelay(const char* ms) { ::setenv("QVNX_START_DELAY_MS", ms, 1); }
  ~StartDelay() { ::unsetenv("QVNX_START_DELAY_MS"); }
  StartDelay(const StartDelay&) = delete;
  StartDelay& operator=(const StartDelay&) = delete;
};

}  // namespace qvnx::testing
