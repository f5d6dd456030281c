/*
 * Opens files on a share under flock and replaces their content by renaming a locked temp file
 * over the old name. Open resolves the network path, opens and locks the local file, and fills the
 * object's fields only once the name is confirmed to lead to the locked file; ReadAll, Replace and
 * Close work from those fields. Replace moves the object over to the new file's descriptor, so
 * later calls see the new content. ReadShareFile and ReplaceShareFile pair one open with one
 * operation, and their local object's destructor drops the lock on return.
 */
#include "platform/share/share_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/base/files.h"
#include "platform/base/win32_error.h"
#include "platform/share/share_path.h"

namespace qvnx::share {

namespace {

// An open that keeps finding the name replaced between its open and its lock gives up after this many
// tries and reports the file as busy.
constexpr int kOpenAttempts = 64;
constexpr mode_t kNewFileMode = 0660;

// Inode numbers are unique only within one device, so both fields have to match.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` still names the file open as `fd`.
bool StillNames(const std::filesystem::path& path, int fd) {
  // lstat looks at the name itself, so a symbolic link put in the file's place counts as a
  // different file.
  struct stat by_name {
  }, by_fd{};
  return ::lstat(path.c_str(), &by_name) == 0 && ::fstat(fd, &by_fd) == 0 && SameFile(by_name, by_fd);
}

}  // namespace

uint32_t ShareFile::Open(std::string_view unc_path, ShareMode mode) {
  Close();
  const bool exclusive = mode == ShareMode::kExclusive;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    ResolvedPath resolved;
    uint32_t rc = ResolveUncPath(unc_path, resolved);
    if (rc != ERROR_SUCCESS) return rc;
    if (!resolved.exists && !exclusive) return ERROR_FILE_NOT_FOUND;

    // O_NOFOLLOW turns a link as last name into ELOOP, and O_NONBLOCK keeps a FIFO from blocking
    // the open before S_ISREG refuses it.
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (exclusive ? O_RDWR : O_RDONLY);
    bool created = !resolved.exists;
    // With O_EXCL, `created` is true only if this call made the file, which Close relies on before
    // it deletes.
    if (created) flags |= O_CREAT | O_EXCL;
    int fd = ::open(resolved.local.c_str(), flags, kNewFileMode);
    if (fd < 0) {
      if (errno == ENOENT || errno == EEXIST) continue;  // removed or created meanwhile: look again
      return Win32FromErrno(errno, exclusive);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return ERROR_ACCESS_DENIED;
    }
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      int err = errno;
      ::close(fd);
      return Win32FromErrno(err, exclusive);
    }
    if (!StillNames(resolved.local, fd)) {  // replaced or removed between open and lock
      ::close(fd);
      continue;
    }
    fd_ = fd;
    mode_ = mode;
    created_ = created;
    local_ = resolved.local;
    return ERROR_SUCCESS;
  }
  return ERROR_SHARING_VIOLATION;
}

uint32_t ShareFile::ReadAll(std::string& out) const {
  out.clear();
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  char buf[65536];
  off_t offset = 0;
  for (;;) {
    // pread takes its own offset, so each ReadAll starts at byte 0 whatever was read before.
    ssize_t n = ::pread(fd_, buf, sizeof buf, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.clear();
      return ERROR_READ_FAULT;
    }
    if (n == 0) return ERROR_SUCCESS;
    out.append(buf, static_cast<size_t>(n));
    offset += n;
  }
}

uint32_t ShareFile::Replace(std::string_view data) {
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  if (mode_ != ShareMode::kExclusive) return ERROR_ACCESS_DENIED;
  struct stat old {};
  if (::fstat(fd_, &old) != 0) return ERROR_WRITE_FAULT;

  base::AtomicFile temp(local_, old.st_mode & 07777);
  if (temp.fd() < 0) return Win32FromErrno(errno, true);
  // Locked before it gets the name, so that nobody opens the new content before this writer is done.
  if (::flock(temp.fd(), LOCK_EX | LOCK_NB) != 0 || !temp.Write(data) || !temp.Commit(/*keep_open=*/true)) {
    return Win32FromErrno(errno, true);
  }
  ::close(fd_);
  fd_ = temp.Release();
  created_ = false;
  return ERROR_SUCCESS;
}

void ShareFile::Close() {
  if (fd_ < 0) return;
  // Unlinked while the lock is still held, and only if the name still leads to this file.
  if (created_ && StillNames(local_, fd_)) ::unlink(local_.c_str());
  ::close(fd_);
  fd_ = -1;
  created_ = false;
  local_.clear();
}

uint32_t ReadShareFile(std::string_view unc_path, std::string& out) {
  out.clear();
  ShareFile file;
  uint32_t rc = file.Open(unc_path, ShareMode::kDenyWrite);
  return rc != ERROR_SUCCESS ? rc : file.ReadAll(out);
}

uint32_t ReplaceShareFile(std::string_view unc_path, std::string_view data) {
  ShareFile file;
  uint32_t rc = file.Open(unc_path, ShareMode::kExclusive);
  return rc != ERROR_SUCCESS ? rc : file.Replace(data);
}

}  // namespace qvnx::share
