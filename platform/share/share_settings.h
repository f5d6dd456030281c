#pragma once
// The share layer's registry settings (keys and defaults: shares.h).

#include <string>
#include <string_view>

namespace qvnx::share {

// The mount path configured for `server`; false when none is (or the registry cannot be read).
bool ReadMountSetting(std::string_view server, std::string& directory);

// The configured name of this machine's server root; false when none is.
bool ReadLocalServerSetting(std::string& name);

}  // namespace qvnx::share
