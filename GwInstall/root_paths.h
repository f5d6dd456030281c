#pragma once
// Whether a directory lies below the state root ($QVNX_ROOT): the only place where the installer puts
// the program directory and the uninstall deletes files.

#include <string>

namespace gwinstall {

// True for an absolute path strictly below the state root (after resolving links); false for an empty
// path, "/", the root itself or anything outside it.
bool IsBelowStateRoot(const std::string& directory);

}  // namespace gwinstall
