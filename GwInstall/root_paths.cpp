/*
 * Compares two canonical paths component by component, so that a root of /srv/q takes in
 * /srv/q/program but not /srv/qx.
 */
#include "GwInstall/root_paths.h"

#include <algorithm>
#include <filesystem>

#include "platform/base/root.h"

namespace gwinstall {

namespace fs = std::filesystem;

bool IsBelowStateRoot(const std::string& directory) {
  if (directory.empty() || directory[0] != '/') return false;
  std::error_code ec;
  // weakly_canonical also takes a path whose tail does not exist yet, such as a directory still to
  // be created.
  fs::path dir = fs::weakly_canonical(directory, ec);
  fs::path root = fs::weakly_canonical(qvnx::base::RootDirectory(), ec);
  if (ec || dir == root || dir == dir.root_path()) return false;
  auto [r, d] = std::mismatch(root.begin(), root.end(), dir.begin(), dir.end());
  return r == root.end();
}

}  // namespace gwinstall
