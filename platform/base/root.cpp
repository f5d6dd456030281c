#include "platform/base/root.h"

#include <cstdlib>
#include <system_error>

namespace qvnx::base {

std::filesystem::path RootDirectory() {
  const char* env = std::getenv("QVNX_ROOT");
  if (env != nullptr && *env != '\0') return std::filesystem::path(env);
  return "/var/lib/quorvane";
}

std::filesystem::path RootSubdirectory(const std::string& relative, bool private_dir) {
  namespace fs = std::filesystem;
  fs::path dir = RootDirectory() / relative;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    fs::create_directories(dir, ec);
    if (!ec && private_dir) fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  return dir;
}

std::filesystem::path ProgramDirectory() { return RootSubdirectory("program"); }

}  // namespace qvnx::base
