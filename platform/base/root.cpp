#include "platform/base/root.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace qvnx::base {

namespace fs = std::filesystem;

void ProtectCreatedFiles() { ::umask(007); }

fs::path RootDirectory() {
  const char* env = std::getenv("QVNX_ROOT");
  if (env != nullptr && *env != '\0') return fs::path(env);
  return "/var/lib/quorvane";
}

fs::path RootSubdirectory(const std::string& relative, bool private_dir) {
  const fs::path root = RootDirectory();
  const fs::path dir = root / relative;
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return dir;
  // The missing directories, from the deepest up to the first that exists; then made top down, each
  // with its mode (mkdir applies the mask and any access list the parent passes on).
  std::vector<fs::path> missing;
  for (fs::path p = dir; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.root_path()) break;
  }
  const unsigned below = private_dir ? 0700 : kRootDirectoryMode;
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // The root and any missing directory above it are passed through; those below it are the root's own.
    const bool top = it->native().size() <= root.native().size();
    if (::mkdir(it->c_str(), top ? kRootTopMode : below) != 0) {
      if (errno != EEXIST) break;
      continue;
    }
    // The creation mask (007) takes the others' pass-through bit off: it is given back to what was
    // made here, so that the access group's members reach run/ and its socket.
    if (top) ::chmod(it->c_str(), kRootTopMode);
  }
  return dir;
}

fs::path ProgramDirectory() { return RootSubdirectory("program"); }

}  // namespace qvnx::base
