/*
 * Reads, appends to and replaces files and symbolic links through POSIX calls. Replacement writes
 * a temporary name beside the target and renames it, so a reader sees either the old or the new
 * content. AtomicFile holds that sequence: the constructor makes the temp file, Write fills it,
 * Close optionally syncs it early, Commit renames it, and the destructor clears up whatever was
 * not committed. errno is carried past the clean-up calls so that the caller sees the real cause.
 */
#include "platform/base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <utility>

namespace qvnx::base {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool ReadExactly(int fd, void* out, size_t size) {
  char* p = static_cast<char*>(out);
  while (size > 0) {
    ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    // read returns 0 at the end of the file and sets no errno, so a short file fails here with
    // whatever errno held before.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReplaceSymlink(const std::filesystem::path& target, const std::filesystem::path& link, std::error_code& ec) {
  const std::filesystem::path temp = link.string() + ".new" + std::to_string(::getpid());
  // Removes what an earlier process with the same id may have left, as create_symlink fails on an
  // existing name. That call then sets ec anew.
  std::filesystem::remove(temp, ec);
  std::filesystem::create_symlink(target, temp, ec);
  if (!ec) std::filesystem::rename(temp, link, ec);
  if (!ec) return true;
  std::error_code ignored;  // the failure to report is the first one
  std::filesystem::remove(temp, ignored);
  return false;
}

void SyncDirectory(const std::filesystem::path& dir) {
  // The parent path of a bare file name is empty and means the current directory.
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
}

// The temp file is made with `mode` by open itself, as every other file is, so the process's mask and
// the access list the directory passes on apply; a mode set afterwards would override both.
AtomicFile::AtomicFile(const std::filesystem::path& target, unsigned mode) : target_(target) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // One generator per thread needs no lock.
  thread_local std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = target.string() + ".tmp";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    // O_EXCL makes open fail on a name already taken, so another writer's temp file is not reused.
    fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      temp_ = std::move(name);
      return;
    }
    // A taken name is worth another try; other errors would repeat. fd_ then stays -1 and temp_
    // empty, which makes Write, Close and Commit fail.
    if (errno != EEXIST) return;
  }
}

AtomicFile::~AtomicFile() {
  int saved = errno;
  if (fd_ >= 0) ::close(fd_);
  // After a commit the temp name is gone, renamed to the target.
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
  errno = saved;
}

bool AtomicFile::Write(std::string_view data) { return fd_ >= 0 && WriteAll(fd_, data); }

bool AtomicFile::Close() {
  if (fd_ < 0 || committed_) return false;
  if (::fsync(fd_) != 0) return false;
  // fd_ is cleared before the close, so the destructor can't close the number again even when
  // close reports an error.
  const int fd = std::exchange(fd_, -1);
  return ::close(fd) == 0;
}

bool AtomicFile::Commit(bool keep_open) {
  if (temp_.empty() || committed_) return false;
  // A file already Closed has fd_ -1 and goes straight to the rename. The sync comes first so that
  // the new name doesn't point at data not yet on disk.
  if (fd_ >= 0 && (keep_open ? ::fsync(fd_) != 0 : !Close())) return false;  // not Closed before
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return false;
  committed_ = true;
  SyncDirectory(target_.parent_path());
  return true;
}

int AtomicFile::Release() {
  if (!committed_) return -1;
  int fd = fd_;
  // Ownership passes to the caller: the destructor no longer closes it.
  fd_ = -1;
  return fd;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      out.clear();
      errno = saved;
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view data, unsigned mode) {
  AtomicFile file(path, mode);
  // When Write fails, Commit is skipped and the destructor removes the temp file.
  return file.Write(data) && file.Commit();
}

bool AppendToFile(const std::filesystem::path& path, std::string_view data, unsigned mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, mode);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data);
  int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
}

}  // namespace qvnx::base
