#pragma once
// Samba user shares ("net usershare"), so that Windows administration tools reach a share of this
// machine over SMB too. The share layer's own mapping (shares.h) is what our programs use; a user share
// is made beside it when Samba is there.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qvnx::share {

// Whether "net usershare" works here (Samba installed and user shares enabled).
[[nodiscard]] bool UsershareAvailable();

// "net usershare add": `share` for `directory` with `remark`, writable by the members of `group` only
// (ACL "<group>:F", guests refused). NERR_DuplicateShare when the share exists; ERROR_NOT_SUPPORTED
// (50) when user shares do not work; ERROR_ACCESS_DENIED when net refused.
[[nodiscard]] uint32_t AddUsershare(std::string_view share, const std::filesystem::path& directory,
                                    std::string_view remark, std::string_view group);
// "net usershare delete". ERROR_SUCCESS, or ERROR_NOT_SUPPORTED / ERROR_ACCESS_DENIED as above.
[[nodiscard]] uint32_t RemoveUsershare(std::string_view share);

}  // namespace qvnx::share
