/*
 * Holds the tests that RunInstall chains with short-circuit logic, so the first failure ends the
 * install and its message is the one reported. They only read: the directory, the user database,
 * the file system and the share settings. CheckInstallable comes last because it builds directory
 * paths from names that ResolveNames must have filled in by then.
 */
#include "GwInstall/installer/install_checks.h"

#include <pwd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "GwInstall/directory_names.h"
#include "GwInstall/installer/saved_connector.h"
#include "GwInstall/root_paths.h"
#include "common/directory/naming_context.h"
#include "platform/base/root.h"
#include "platform/base/strings.h"
#include "platform/directory/directory.h"
#include "platform/share/shares.h"

namespace gwinstall {

namespace {

// Opens the object only to learn whether it can be opened; the handle is released on return. An
// absent object and an unreachable directory both give false.
bool Binds(const std::string& path) {
  std::unique_ptr<qvnx::directory::DirectoryObject> object;
  return SUCCEEDED(qvnx::directory::OpenObject(path, object));
}

bool AccountExists(const std::string& account) {
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* found = nullptr;
  // As with groups, an unknown user gives return code 0 and a null found, so the code alone proves
  // nothing.
  return getpwnam_r(account.c_str(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
}

}  // namespace

bool CheckServerName(const std::string& server, std::string& error) {
  const std::string local = qvnx::share::LocalServerName();
  // Case is ignored: "MAIL1" passes on a machine that shares as "mail1".
  if (qvnx::base::EqualsNoCase(server, local)) return true;
  error = "the server name " + server + " is not the name this machine offers its shares under (" + local +
          "); install without --server, or make this machine answer to " + server +
          " first: qvnx-reg add 'HKLM\\SOFTWARE\\Quorvane\\Shares' /v LocalServerName /d " + server;
  return false;
}

bool CheckProgramDirectory(const std::string& program_directory, std::string& error) {
  if (IsBelowStateRoot(program_directory)) return true;
  error = "the program directory " + program_directory + " is not below the state root " +
          qvnx::base::RootDirectory().string() + " (the uninstall could not clean it up)";
  return false;
}

// RunInstall calls this for a chosen type at the start, and again once an empty one has been
// filled from the saved connector, since that value comes from the directory.
bool CheckAddressType(const std::string& address_type, std::string& error) {
  if (IsValidAddressType(address_type)) return true;
  error = "the address type \"" + address_type + "\" holds characters an address type cannot hold (letters, digits, "
          "\"-\" and \"_\" only)";
  return false;
}

bool CheckNoSavedConnector(std::string& error) {
  // RunInstall deletes this file once the new connector holds the saved settings or the old one is
  // back whole, so a file found here still has a connector to restore.
  const std::filesystem::path saved = SavedConnectorPath();
  std::error_code ec;
  if (!std::filesystem::exists(saved, ec)) return true;
  error = "an earlier install that failed saved the connector it replaced in " + saved.string() +
          "; put it back first with: gwinstall --restore " + saved.string() + " (or delete the file to give it up)";
  return false;
}

bool CheckInstallable(const InstallChoices& c, std::string& error) {
  ExchangeNames n{"", c.organization, c.admin_group, c.routing_group, c.server};
  // The root starts empty and is filled here; it must come before the path builders below, which
  // take their base from n.
  if (FAILED(GetConfigurationNamingContext(n.root))) {
    error = "the directory cannot be read (see the directory settings in the README)";
    return false;
  }
  if (!Binds(InformationStorePath(n))) {
    error = "the server " + c.server + " has no information store in the administrative group " + c.admin_group +
            " of the directory";
    return false;
  }
  if (!Binds(ConnectionsContainerPath(n))) {
    error = "the routing group " + c.routing_group + " has no Connections container in the directory";
    return false;
  }
  // LocalSystem is no entry in the user database, so it skips the lookup. The comparison is exact:
  // "localsystem" would be looked up as a user.
  if (c.account != "LocalSystem" && !AccountExists(c.account)) {
    error = "the service account " + c.account + " is not a user of this machine";
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::exists(c.gateway_program, ec)) {
    error = "the connector program " + c.gateway_program + " does not exist";
    return false;
  }
  return true;
}

}  // namespace gwinstall
