#pragma once
// Access lists of files and directories (POSIX ACLs, libacl): the protected list the setup gives the
// program directory.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>

namespace qvnx::share {

// Replaces the access list of `path` and of everything below it (a directory also gets the same list
// as its default list, so new files inherit it): the owning user (unchanged), `admin_group` and the
// system account (root) read and write, the owning group and every other user nothing. Directories and
// files their owner could already run keep execute; no other file gets it. The owner and group of the
// objects are not changed. Win32 error codes: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND,
// ERROR_ACCESS_DENIED, ERROR_NOT_SUPPORTED (the file system has no ACLs).
[[nodiscard]] uint32_t SetProtectedAccess(const std::filesystem::path& path, gid_t admin_group);

}  // namespace qvnx::share
