/*
 * Maps server and share names to local directories and manages this machine's own shares, which
 * are symbolic links below its server root. FindServerRoot chooses between the configured mount
 * and the default directory, and the resolving, adding and removing calls all start from it. State
 * lives only in the registry and the file system, so each call looks everything up again.
 */
#include "platform/share/shares.h"

#include <unistd.h>

#include <system_error>

#include "platform/base/root.h"
#include "platform/base/win32_error.h"
#include "platform/share/share_path.h"
#include "platform/share/share_settings.h"
#include "platform/share/unc_path.h"

namespace qvnx::share {

namespace fs = std::filesystem;

namespace {

// The root directory of a server's shares; false when the server has none.
bool FindServerRoot(std::string_view server, fs::path& out) {
  // A configured mount is final: if its directory is missing, the answer is false and the default
  // root is not tried.
  std::string mount;
  if (ReadMountSetting(server, mount)) {
    out = mount;
    std::error_code ec;
    return fs::is_directory(out, ec);
  }
  fs::path shares = base::RootDirectory() / "shares";
  std::string found;
  if (!FindNameNoCase(shares, server, found)) return false;
  out = shares / found;
  std::error_code ec;
  return fs::is_directory(out, ec);
}

}  // namespace

std::string LocalServerName() {
  std::string name;
  if (ReadLocalServerSetting(name)) return name;
  char host[256] = {};
  // The last byte stays zero, so the name is terminated even if gethostname cuts it off.
  if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "localhost";
  name = host;
  // Without a dot, find gives npos and substr keeps the whole name.
  return name.substr(0, name.find('.'));
}

uint32_t ResolveShareDirectory(std::string_view server, std::string_view share, fs::path& out) {
  if (!IsValidServerName(server)) return ERROR_BAD_NETPATH;
  if (!IsPlainName(share)) return ERROR_BAD_NET_NAME;
  fs::path root;
  if (!FindServerRoot(server, root)) return ERROR_BAD_NETPATH;
  std::string found;
  if (!FindNameNoCase(root, share, found)) return ERROR_BAD_NET_NAME;
  out = root / found;
  std::error_code ec;
  // is_directory follows links, as it must for the shares that AddShare makes.
  return fs::is_directory(out, ec) ? ERROR_SUCCESS : ERROR_BAD_NET_NAME;
}

uint32_t AddShare(std::string_view share, const fs::path& directory) {
  if (!IsPlainName(share)) return ERROR_INVALID_NAME;
  std::error_code ec;
  if (directory.empty() || !fs::is_directory(directory, ec)) return NERR_UnknownDevDir;
  std::string server = LocalServerName();
  fs::path root;
  if (!FindServerRoot(server, root)) {
    std::string mount;
    if (ReadMountSetting(server, mount)) return ERROR_BAD_NETPATH;  // a configured mount is not ours to make
    root = base::RootSubdirectory("shares/" + server);
    if (!fs::is_directory(root, ec)) return ERROR_ACCESS_DENIED;
  }
  std::string found;
  if (FindNameNoCase(root, share, found)) return NERR_DuplicateShare;
  // The target is made absolute because a relative one would be resolved from the server root,
  // where the link lies.
  fs::create_directory_symlink(fs::absolute(directory, ec), root / std::string(share), ec);
  if (ec) {
    // Another caller can take the name after the lookup above; that counts as a duplicate too.
    return ec == std::errc::file_exists ? NERR_DuplicateShare : ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

uint32_t RemoveShare(std::string_view share) {
  if (!IsPlainName(share)) return ERROR_INVALID_NAME;
  fs::path root;
  std::string found;
  if (!FindServerRoot(LocalServerName(), root) || !FindNameNoCase(root, share, found)) return NERR_NetNameNotFound;
  std::error_code ec;
  fs::path link = root / found;
  // symlink_status examines the entry itself, so a real directory is refused instead of being
  // removed.
  if (!fs::is_symlink(fs::symlink_status(link, ec))) return ERROR_ACCESS_DENIED;  // not a share we made
  fs::remove(link, ec);
  return ec ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

uint32_t GetShareLocalPath(std::string_view server, std::string_view share, fs::path& out) {
  std::string name = server.empty() ? LocalServerName() : std::string(server);
  fs::path dir;
  uint32_t rc = ResolveShareDirectory(name, share, dir);
  if (rc == ERROR_BAD_NET_NAME) return NERR_NetNameNotFound;
  if (rc != ERROR_SUCCESS) return rc;
  std::error_code ec;
  out = fs::canonical(dir, ec);
  return ec ? NERR_NetNameNotFound : ERROR_SUCCESS;
}

}  // namespace qvnx::share
