#pragma once
// A flock on a lock file for the life of the object, between threads (each lock opens its own
// descriptor) and between processes. Exclusive: serialises a read-modify-write of the store's files.
// Shared: many holders at once, none while an exclusive one is held.

#include <filesystem>

namespace qvnx::mapi {

class FileLock {
 public:
  enum class Mode { kExclusive, kShared };
  // Creates `path` when missing (mode 0600) and waits for the lock. held() tells whether it worked.
  explicit FileLock(const std::filesystem::path& path, Mode mode = Mode::kExclusive);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace qvnx::mapi
