#include "platform/share/usershare.h"

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "platform/base/win32_error.h"
#include "platform/share/shares.h"
#include "platform/share/unc_path.h"

extern char** environ;

namespace qvnx::share {

namespace {

constexpr uint32_t kNotSupported = 50;

// Runs "net" with `args` (no shell), its output discarded. The exit status, or -1 when it cannot run.
int RunNet(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string net = "net";
  argv.push_back(net.data());
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "net", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool UsershareAvailable() { return RunNet({"usershare", "list"}) == 0; }

uint32_t AddUsershare(std::string_view share, const std::filesystem::path& directory, std::string_view remark,
                      std::string_view group) {
  if (!IsPlainName(share)) return ERROR_INVALID_NAME;
  if (!UsershareAvailable()) return kNotSupported;
  if (RunNet({"usershare", "info", std::string(share)}) == 0) return NERR_DuplicateShare;
  int rc = RunNet({"usershare", "add", std::string(share), directory.string(), std::string(remark),
                   std::string(group) + ":F", "guest_ok=n"});
  return rc == 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

uint32_t RemoveUsershare(std::string_view share) {
  if (!IsPlainName(share)) return ERROR_INVALID_NAME;
  if (!UsershareAvailable()) return kNotSupported;
  return RunNet({"usershare", "delete", std::string(share)}) == 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

}  // namespace qvnx::share
