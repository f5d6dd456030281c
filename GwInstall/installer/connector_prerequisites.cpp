#include "GwInstall/installer/connector_prerequisites.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <vector>

#include "platform/mapi/folder_files.h"
#include "platform/rpc/rpc_settings.h"

extern char** environ;

namespace gwinstall {

namespace {

bool GroupExists(const std::string& name) {
  std::vector<char> buffer(16384);
  group gr{};
  group* found = nullptr;
  return getgrnam_r(name.c_str(), &gr, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
}

// Runs `argv` (no shell), its output discarded; the exit status, or -1 when it cannot run.
int Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool CreateGatewayStore(std::string& error) {
  for (std::string_view key : qvnx::mapi::FolderKeys()) {
    std::error_code ec;
    std::filesystem::path folder = qvnx::mapi::FolderFiles(key).Directory();  // made when missing
    if (!std::filesystem::is_directory(folder, ec)) {
      error = "the gateway store folder " + folder.string() + " cannot be created";
      return false;
    }
  }
  return true;
}

bool CreateAccessGroup(std::string& error) {
  const std::string group = qvnx::rpc::ReadServerSettings().access_group;
  if (GroupExists(group)) return true;
  // groupadd lives in /usr/sbin, which a user's PATH may lack.
  for (const char* tool : {"groupadd", "/usr/sbin/groupadd"}) {
    if (Run({tool, "--system", group}) == 0 && GroupExists(group)) return true;
  }
  error = "the access group " + group + " of the service's interfaces does not exist and cannot be created (run " +
          "the installer as root, or create it: groupadd --system " + group + ")";
  return false;
}

}  // namespace gwinstall
