// Seam while the registry layer is not in the build: no share setting is configured, so every server
// uses its default root and the host name is the local server name. CMakeLists.txt picks this file only
// when the target qvnx_registry does not exist.
#include "platform/share/share_settings.h"

namespace qvnx::share {

bool ReadMountSetting(std::string_view, std::string&) { return false; }

bool ReadLocalServerSetting(std::string&) { return false; }

}  // namespace qvnx::share
