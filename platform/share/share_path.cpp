/*
 * Turns a network path into a local one by walking from the share's directory, one name at a time.
 * FindNameNoCase picks the spelling on disk for each name, and the outcome lands in a ResolvedPath
 * that is reset first, so a failure leaves it empty. Win32FromErrno translates errors of the later
 * file operations.
 */
#include "platform/share/share_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/share/shares.h"

namespace qvnx::share {

namespace fs = std::filesystem;

namespace {

// lstat does not follow links, so a dangling link still counts as an entry.
bool EntryExists(const fs::path& path, struct stat& st) { return ::lstat(path.c_str(), &st) == 0; }

}  // namespace

bool FindNameNoCase(const fs::path& dir, std::string_view name, std::string& found) {
  struct stat st {};
  if (EntryExists(dir / std::string(name), st)) {
    found = name;
    return true;
  }
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return false;
  bool any = false;
  for (const fs::directory_entry& entry : it) {
    std::string candidate = entry.path().filename().string();
    // Directory order is unspecified; keeping the smallest match makes the choice stable. With
    // "A.dat" and "a.dat" present, "a.DAT" gives "A.dat".
    if (base::EqualsNoCase(candidate, name) && (!any || candidate < found)) {
      found = candidate;
      any = true;
    }
  }
  return any;
}

uint32_t ResolveUncPath(const UncPath& path, ResolvedPath& out) {
  out = ResolvedPath{};
  fs::path dir;
  uint32_t rc = ResolveShareDirectory(path.server, path.share, dir);
  if (rc != ERROR_SUCCESS) return rc;
  if (path.names.empty()) {
    out.local = dir;
    out.exists = true;
    return ERROR_SUCCESS;
  }
  for (size_t i = 0; i + 1 < path.names.size(); ++i) {
    std::string found;
    if (!FindNameNoCase(dir, path.names[i], found)) return ERROR_PATH_NOT_FOUND;
    dir /= found;
    struct stat st {};
    // Because of lstat, a link to a directory fails S_ISDIR and is refused here.
    if (!EntryExists(dir, st) || !S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  }
  std::string found;
  out.exists = FindNameNoCase(dir, path.names.back(), found);
  // A missing last name keeps the caller's spelling, which a creating open then uses.
  out.local = dir / (out.exists ? found : path.names.back());
  return ERROR_SUCCESS;
}

uint32_t ResolveUncPath(std::string_view text, ResolvedPath& out) {
  UncPath path;
  uint32_t rc = ParseUncPath(text, path);
  if (rc != ERROR_SUCCESS) {
    out = ResolvedPath{};
    return rc;
  }
  return ResolveUncPath(path, out);
}

uint32_t Win32FromErrno(int err, bool writing) {
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case ELOOP:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return ERROR_ACCESS_DENIED;
    case EWOULDBLOCK:
      return ERROR_SHARING_VIOLATION;
    case ENAMETOOLONG:
      return ERROR_INVALID_NAME;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return writing ? ERROR_WRITE_FAULT : ERROR_READ_FAULT;
  }
}

}  // namespace qvnx::share
