/*
 * Prepares the machine in two independent steps, the store folders and the access group, which can
 * both be repeated because what already exists is kept. Both judge success by looking at the
 * machine afterwards, and write the error text only when they return false.
 */
#include "GwInstall/installer/connector_prerequisites.h"

#include <grp.h>

#include <filesystem>
#include <vector>

#include "platform/base/quiet_program.h"
#include "platform/mapi/folder_files.h"
#include "platform/rpc/rpc_settings.h"

namespace gwinstall {

namespace {

bool GroupExists(const std::string& name) {
  std::vector<char> buffer(16384);
  group gr{};
  group* found = nullptr;
  // The call also returns 0 when no such group exists, with found left null, so both tests are
  // needed.
  return getgrnam_r(name.c_str(), &gr, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
}

}  // namespace

bool CreateGatewayStore(std::string& error) {
  for (std::string_view key : qvnx::mapi::FolderKeys()) {
    std::error_code ec;
    std::filesystem::path folder = qvnx::mapi::FolderFiles(key).Directory();  // made when missing
    // The first folder that is missing ends the loop; folders made before it stay.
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
    // An exit code of 0 is not enough: the group must also be found by the lookup, otherwise the
    // next path is tried.
    if (qvnx::base::RunQuietProgram({tool, "--system", group}) == 0 && GroupExists(group)) return true;
  }
  error = "the access group " + group + " of the service's interfaces does not exist and cannot be created (run " +
          "the installer as root, or create it: groupadd --system " + group + ")";
  return false;
}

}  // namespace gwinstall
