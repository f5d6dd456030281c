#include "platform/service/process_spawn.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/files.h"
#include "platform/base/win32_error.h"

extern char** environ;

namespace qvnx::service {

namespace {

constexpr uint32_t ERROR_BAD_EXE_FORMAT = 193;

uint32_t ExecErrorToWin32(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    default: return ERROR_NOT_ENOUGH_MEMORY;
  }
}

// Runs in the new process after fork: only async-signal-safe calls. Never returns.
[[noreturn]] void RunChild(const char* program, char* const* argv, const char* output, int go_fd, int err_fd) {
  char b;
  while (::read(go_fd, &b, 1) < 0 && errno == EINTR) {
  }
  int null_fd = ::open("/dev/null", O_RDONLY);
  int out_fd = ::open(output, O_WRONLY | O_CREAT | O_APPEND, base::kRootFileMode);
  if (out_fd < 0) out_fd = ::open("/dev/null", O_WRONLY);
  if (null_fd >= 0) ::dup2(null_fd, 0);
  if (out_fd >= 0) {
    ::dup2(out_fd, 1);
    ::dup2(out_fd, 2);
  }
  // Nothing of the caller's files reaches the service; the error pipe closes with a successful exec.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) ::sigaction(s, &sa, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(program, argv, environ);
  int err = errno;
  // Nothing more can be done here: a lost errno reads as a start that ran, and the child ends at once.
  (void)base::WriteAll(err_fd, std::string_view(reinterpret_cast<const char*>(&err), sizeof err));
  ::_exit(127);
}

}  // namespace

uint32_t SpawnDetached(const std::string& program, const std::vector<std::string>& args,
                       const std::string& output_path, const std::function<void(int32_t)>& before_run,
                       int32_t& pid) {
  pid = 0;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int pid_pipe[2], go_pipe[2], err_pipe[2];
  if (::pipe2(pid_pipe, O_CLOEXEC) != 0) return ERROR_NOT_ENOUGH_MEMORY;
  if (::pipe2(go_pipe, O_CLOEXEC) != 0) {
    ::close(pid_pipe[0]);
    ::close(pid_pipe[1]);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    for (int fd : {pid_pipe[0], pid_pipe[1], go_pipe[0], go_pipe[1]}) ::close(fd);
    return ERROR_NOT_ENOUGH_MEMORY;
  }

  pid_t middle = ::fork();
  if (middle == 0) {
    ::setsid();
    ::close(go_pipe[1]);
    pid_t child = ::fork();
    if (child == 0) RunChild(program.c_str(), argv.data(), output_path.c_str(), go_pipe[0], err_pipe[1]);
    int32_t sent = child > 0 ? child : 0;
    // A lost pid reads as no child in the parent, which fails the start.
    (void)base::WriteAll(pid_pipe[1], std::string_view(reinterpret_cast<const char*>(&sent), sizeof sent));
    ::_exit(0);
  }
  ::close(pid_pipe[1]);
  ::close(go_pipe[0]);
  ::close(err_pipe[1]);
  int32_t child = 0;
  if (middle > 0) {
    if (!base::ReadExactly(pid_pipe[0], &child, sizeof child)) child = 0;  // no child: the start fails below
    int status;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(pid_pipe[0]);
  if (child <= 0) {
    ::close(go_pipe[1]);
    ::close(err_pipe[0]);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  pid = child;
  if (before_run) before_run(child);
  ::close(go_pipe[1]);  // lets the child go on
  int err = 0;
  bool failed = base::ReadExactly(err_pipe[0], &err, sizeof err);
  ::close(err_pipe[0]);
  return failed ? ExecErrorToWin32(err) : ERROR_SUCCESS;
}

}  // namespace qvnx::service
