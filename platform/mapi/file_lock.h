#pragma once
// An exclusive flock on a lock file for the life of the object: serialises a read-modify-write of the
// store's files between threads (each lock opens its own descriptor) and between processes.

#include <filesystem>

namespace qvnx::mapi {

class FileLock {
 public:
  // Creates `path` when missing (mode 0600) and waits for the lock. held() tells whether it worked.
  explicit FileLock(const std::filesystem::path& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace qvnx::mapi
