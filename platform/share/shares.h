#pragma once
// Where the shares of each server live on this machine, and the shares this machine offers.
//
// \\server\share\ maps to <server root>/<share>/, where the server root is
//   - the mount path configured for that server (registry, see below), or
//   - $QVNX_ROOT/shares/<server>/ otherwise.
// Server and share directories are found without regard to ASCII case ("SRV1" finds shares/srv1), as
// are the file names below them (share_path.h).
//
// Settings (registry, HKEY_LOCAL_MACHINE; set them with qvnx-reg):
//   SOFTWARE\Quorvane\Shares\Mounts, one REG_SZ value per server: value name = the server name, data =
//     the local directory that holds that server's shares (for example a directory under which the
//     server's "QuorvaneEX" share is mounted with CIFS). Default: none, $QVNX_ROOT/shares/<server>/.
//   SOFTWARE\Quorvane\Shares, value "LocalServerName" (REG_SZ): the name under which this machine's own
//     shares are offered. Default: the host name up to its first ".".
//
// All functions are safe to call from several threads and processes; they keep no state of their own.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qvnx::share {

// Network error codes of the share calls.
constexpr uint32_t NERR_UnknownDevDir = 2116;    // the directory to share does not exist
constexpr uint32_t NERR_DuplicateShare = 2118;   // a share of that name exists already
constexpr uint32_t NERR_NetNameNotFound = 2310;  // the server has no share of that name

inline constexpr std::string_view kSharesKey = "SOFTWARE\\Quorvane\\Shares";
inline constexpr std::string_view kMountsKey = "SOFTWARE\\Quorvane\\Shares\\Mounts";
inline constexpr std::string_view kLocalServerValue = "LocalServerName";

// The name of this machine's own server root (setting or host name).
std::string LocalServerName();

// The directory of \\server\share\ (not necessarily canonical). Results: ERROR_SUCCESS;
// ERROR_BAD_NETPATH when the server name is not a host name or the server root does not exist;
// ERROR_BAD_NET_NAME when the share name is not a plain name or the share does not exist.
[[nodiscard]] uint32_t ResolveShareDirectory(std::string_view server, std::string_view share,
    std::filesystem::path& out);

// Offers `directory` as the share `share` of this machine: creates the server root when missing and
// links <server root>/<share> to the directory. Results: ERROR_SUCCESS; NERR_DuplicateShare when a
// share of that name (any case) exists, whatever it points to; NERR_UnknownDevDir when `directory` is
// not an existing directory; ERROR_INVALID_NAME for a share name that is not plain; ERROR_ACCESS_DENIED
// when the link cannot be made.
[[nodiscard]] uint32_t AddShare(std::string_view share, const std::filesystem::path& directory);
// Withdraws the share `share` of this machine (the link only; the directory stays). ERROR_SUCCESS;
// NERR_NetNameNotFound when there is no such share; ERROR_ACCESS_DENIED when the link cannot go.
[[nodiscard]] uint32_t RemoveShare(std::string_view share);

// The local directory of a share (canonical, symbolic links resolved). An empty server means this
// machine. Results: ERROR_SUCCESS; ERROR_BAD_NETPATH (unknown or bad server); NERR_NetNameNotFound
// (no such share).
[[nodiscard]] uint32_t GetShareLocalPath(std::string_view server, std::string_view share, std::filesystem::path& out);

}  // namespace qvnx::share
