// SetShare, SetFileAccess, ConvertUNCToLocalPath and GetUserAndDomainName: the program directory offered
// as the share "QuorvaneEX" and protected, network paths turned into local ones, the current account.

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "GwInstall/gwinstall.h"
#include "GwInstall/setup_common.h"
#include "platform/base/win32_error.h"
#include "platform/rpc/rpc_settings.h"
#include "platform/share/file_access.h"
#include "platform/share/shares.h"
#include "platform/share/usershare.h"

namespace gwinstall {

namespace {

constexpr size_t kPathSize = 500;
constexpr size_t kAccountSize = 256;
constexpr uint32_t kNotSupported = 50;
const char kRemark[] = "Required for remote administration of QuorvaneEX";

// The administrators of the connector: the group that may call the service (the RPC layer's access
// group) when this machine has it, else the system group (root).
gid_t AdministratorsGroup(std::string* name) {
  std::string wanted = qvnx::rpc::ReadServerSettings().access_group;
  std::vector<char> buffer(16384);
  group gr{};
  group* found = nullptr;
  if (getgrnam_r(wanted.c_str(), &gr, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    if (name) *name = wanted;
    return found->gr_gid;
  }
  if (name) *name = "root";
  return 0;
}

// The share of this machine's share layer, and a Samba user share beside it where Samba offers them.
uint32_t AddConnectorShare(const std::filesystem::path& directory) {
  uint32_t rc = qvnx::share::AddShare(kServiceName, directory);
  if (rc != ERROR_SUCCESS && rc != qvnx::share::NERR_DuplicateShare) return rc;
  std::string group;
  AdministratorsGroup(&group);
  uint32_t smb = qvnx::share::AddUsershare(kServiceName, directory, kRemark, group);
  if (smb != ERROR_SUCCESS && smb != qvnx::share::NERR_DuplicateShare && smb != kNotSupported) return smb;
  return ERROR_SUCCESS;
}

void CopyOut(const std::string& text, char* out, size_t size) {
  size_t len = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), len);
  out[len] = '\0';
}

// The user name of the process's effective user; false when it has none.
bool CurrentAccount(std::string& name) {
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return false;
  name = found->pw_name;
  return true;
}

}  // namespace

}  // namespace gwinstall

using namespace gwinstall;

extern "C" {

int SetShare(const char* directory_c, const char* notice_flag) {
  const std::string directory = directory_c ? directory_c : "";
  for (;;) {
    uint32_t rc = AddConnectorShare(directory);
    if (rc == ERROR_SUCCESS) break;
    Answer a = AskAbortRetryIgnore(
        kSetupWarning,
        WithCode("Unable to create a share to the QuorvaneEX directory.  Error code %lx was received.", static_cast<HRESULT>(rc)),
        Icon::kInformation);
    if (a == Answer::kAbort) return 0;
    if (a == Answer::kIgnore) break;
  }
  if (notice_flag != nullptr && notice_flag[0] == '0') {
    // The share is the program directory, whose access list (SetFileAccess) is what is granted.
    std::string group;
    AdministratorsGroup(&group);
    ShowBox("Quorvane/ex Setup",
            "A share named QuorvaneEX has been set for the directory " + directory +
                ".  Read/write/create privileges to this share are granted to root, the directory's owner and the "
                "members of the group " + group + " only; other users have no access.  Add the users that will "
                "administer the Quorvane/ex connector and devices to the group " + group + ".",
            Icon::kInformation);
  }
  return 1;
}

uint32_t SetFileAccess(const char* path) {
  if (path == nullptr || *path == '\0') return ERROR_INVALID_PARAMETER;
  return qvnx::share::SetProtectedAccess(path, AdministratorsGroup(nullptr));
}

int ConvertUNCToLocalPath(const char* path_c, char* out) {
  const std::string path = path_c ? path_c : "";
  CopyOut(path, out, kPathSize);
  if (path.size() < 2) return 1;
  const std::string rest = path.substr(2);
  size_t slash = rest.find('\\');
  if (slash == std::string::npos) return 1;
  const std::string server = rest.substr(0, slash);
  std::string share = rest.substr(slash + 1), remainder;
  size_t next = share.find('\\');
  if (next != std::string::npos) {
    remainder = share.substr(next + 1);
    share.resize(next);
  }
  MapiScope mapi;
  std::filesystem::path local;
  if (qvnx::share::GetShareLocalPath(server, share, local) != ERROR_SUCCESS) return 0;
  std::string joined = local.string();
  if (!remainder.empty()) joined += "/" + remainder;  // the remainder's "\" kept: names below are the caller's
  CopyOut(joined, out, kPathSize);
  return 1;
}

int GetUserAndDomainName(uint32_t* domain_size, uint32_t* name_size, char* domain, char* name) {
  if (domain) domain[0] = '\0';
  if (name) name[0] = '\0';
  std::string account;
  if (domain_size == nullptr || name_size == nullptr || !CurrentAccount(account)) return 0;
  const std::string machine = qvnx::share::LocalServerName();
  // As the account lookup answers: too small a buffer gives the size needed (with the terminator).
  bool fits = account.size() < *name_size && machine.size() < *domain_size && name && domain;
  if (!fits) {
    *name_size = static_cast<uint32_t>(account.size() + 1);
    *domain_size = static_cast<uint32_t>(machine.size() + 1);
    return 0;
  }
  CopyOut(account, name, std::min<size_t>(*name_size, kAccountSize));
  CopyOut(machine, domain, std::min<size_t>(*domain_size, kAccountSize));
  *name_size = static_cast<uint32_t>(account.size());
  *domain_size = static_cast<uint32_t>(machine.size());
  return 1;
}

}
