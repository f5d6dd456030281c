#pragma once
// Resolution of a network path to a local file, with names found without regard to ASCII case.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/share/unc_path.h"

namespace qvnx::share {

struct ResolvedPath {
  std::filesystem::path local;  // the file's local path (the existing spelling when it exists)
  bool exists = false;          // whether `local` names an existing directory entry
};

// Finds `name` in `dir`: the exact spelling when it exists, else the first entry (in byte order) that
// equals it without regard to ASCII case. Returns false when there is none or `dir` cannot be read.
bool FindNameNoCase(const std::filesystem::path& dir, std::string_view name, std::string& found);

// Resolves a parsed path. Directories between the share and the last name must exist and must not be
// symbolic links. Results: ERROR_SUCCESS (also when the last name does not exist; see `exists`);
// ERROR_BAD_NETPATH / ERROR_BAD_NET_NAME as ResolveShareDirectory; ERROR_PATH_NOT_FOUND when a
// directory on the way is missing; ERROR_ACCESS_DENIED when one is a link or not a directory.
[[nodiscard]] uint32_t ResolveUncPath(const UncPath& path, ResolvedPath& out);

// ParseUncPath, then ResolveUncPath.
[[nodiscard]] uint32_t ResolveUncPath(std::string_view text, ResolvedPath& out);

// A Win32 code for an errno value of a file operation (ENOENT 2, EACCES/EPERM/ELOOP/EISDIR 5,
// EWOULDBLOCK 32, ENOTDIR 3, ...). `writing` picks ERROR_WRITE_FAULT or ERROR_READ_FAULT for the rest.
uint32_t Win32FromErrno(int err, bool writing);

}  // namespace qvnx::share
