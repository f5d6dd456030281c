/*
 * Runs registry operations as transactions on a hive's JSON file. ReadHive and WriteHive both go
 * through Transaction, which takes the process mutex, then the hive's file lock, and has Refresh
 * reload the cached tree if it is stale before the callback sees it. After a successful callback
 * that reports a change, the tree is written out, the generation advanced and the cache entry
 * marked current again, all before the locks are released. The cache is shared by all threads of
 * the process, so its entries may be touched only under the mutex.
 */
#include "platform/registry/hive_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/base/win32_error.h"
#include "platform/registry/store_format.h"

namespace qvnx::registry::detail {

namespace {

namespace fs = std::filesystem;

// Store files hold settings that may include credentials: owner only.
constexpr unsigned kFileMode = 0600;

struct FileIdentity {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};

  // A replacement of equal size written within the same second still differs in inode or in the
  // nanosecond parts, so every field is compared.
  bool operator==(const FileIdentity& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

// Returns false (errno set) when the file exists but cannot be examined.
bool Identify(const fs::path& file, FileIdentity& id) {
  // Resetting first means an absent file yields the default identity, so two looks at a missing
  // file compare equal and the empty tree can stay cached.
  id = FileIdentity{};
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return errno == ENOENT;
  id.exists = true;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.size = st.st_size;
  id.mtime = st.st_mtim;
  id.ctime = st.st_ctim;
  return true;
}

// A parsed tree with the file state it was read from; `root` may be relied on only while `valid`
// is set.
struct CachedHive {
  bool valid = false;
  FileIdentity identity;
  uint64_t generation = 0;
  KeyNode root;
};

std::mutex g_mutex;
std::map<std::string, CachedHive> g_cache;  // by data file path; guarded by g_mutex

// Permission errors and a read-only file system become ERROR_ACCESS_DENIED; for other errors the
// caller's fallback tells whether reading or writing failed.
uint32_t ErrnoToWin32(int err, uint32_t fallback) {
  return (err == EACCES || err == EPERM || err == EROFS) ? ERROR_ACCESS_DENIED : fallback;
}

// The hive's lock file, opened and locked for one transaction.
class HiveLock {
 public:
  HiveLock(const fs::path& file, bool exclusive) {
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
    // A shared lock needs no write access, so a process that may only read the lock file can still
    // read the hive. A writer gets no such fallback because it must store the generation here.
    if (fd_ < 0 && !exclusive && errno == EACCES) fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      error_ = ErrnoToWin32(errno, ERROR_CANTREAD);
      return;
    }
    // A signal can interrupt the wait, so EINTR waits again. On other failures the descriptor
    // stays open until the destructor closes it.
    while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
      if (errno != EINTR) {
        error_ = ERROR_LOCK_VIOLATION;
        return;
      }
    }
  }
  ~HiveLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the flock
  }
  HiveLock(const HiveLock&) = delete;
  HiveLock& operator=(const HiveLock&) = delete;

  uint32_t error() const { return error_; }

  // The counter is eight raw bytes at offset 0. A newly created, empty lock file gives a short
  // read and so counts as generation 0.
  uint64_t Generation() const {
    uint64_t g = 0;
    return ::pread(fd_, &g, sizeof g, 0) == static_cast<ssize_t>(sizeof g) ? g : 0;
  }
  void SetGeneration(uint64_t g) const {
    if (::pwrite(fd_, &g, sizeof g, 0) != static_cast<ssize_t>(sizeof g)) {
      // The identity of the replaced data file still tells readers that it changed.
    }
  }

 private:
  int fd_ = -1;
  uint32_t error_ = ERROR_SUCCESS;
};

const char* HiveFileStem(Hive hive) { return hive == Hive::kClassesRoot ? "HKCR" : "HKLM"; }

// Brings the cache up to date with the file. Caller holds g_mutex and the hive lock.
uint32_t Refresh(const fs::path& data, const HiveLock& lock, CachedHive& cache) {
  FileIdentity id;
  if (!Identify(data, id)) return ErrnoToWin32(errno, ERROR_CANTREAD);
  uint64_t generation = lock.Generation();
  if (cache.valid && cache.identity == id && cache.generation == generation) return ERROR_SUCCESS;
  // Parsing overwrites `cache.root`, so the entry is invalidated first; after a failed read or
  // parse the next transaction loads the file again.
  cache.valid = false;
  if (id.exists) {
    std::string text;
    if (!base::ReadWholeFile(data, text)) return ErrnoToWin32(errno, ERROR_CANTREAD);
    if (!ParseHive(text, cache.root)) return ERROR_CANTREAD;
  } else {
    // A hive without a data file is an empty tree, not an error; the first saved change creates
    // the file.
    cache.root = KeyNode{};
  }
  cache.identity = id;
  cache.generation = generation;
  cache.valid = true;
  return ERROR_SUCCESS;
}

uint32_t Transaction(Hive hive, bool exclusive, const std::function<uint32_t(KeyNode&, bool&)>& fn) {
  fs::path dir = base::RootSubdirectory("registry", /*private_dir=*/true);
  fs::path data = dir / (std::string(HiveFileStem(hive)) + ".json");
  // Two readers could both hold the shared flock and refresh the same tree, hence the mutex. It is
  // declared before `lock`, so the flock is released first on return.
  std::lock_guard<std::mutex> guard(g_mutex);
  HiveLock lock(dir / (std::string(HiveFileStem(hive)) + ".lock"), exclusive);
  if (lock.error() != ERROR_SUCCESS) return lock.error();
  CachedHive& cache = g_cache[data.string()];
  if (uint32_t err = Refresh(data, lock, cache); err != ERROR_SUCCESS) return err;

  bool changed = false;
  uint32_t result = fn(cache.root, changed);
  // The cache stays valid on this path, so a callback that edits the tree without setting
  // `changed` would show this process data that was never saved.
  if (result != ERROR_SUCCESS || !changed) return result;

  // The tree in the cache now differs from the file: make the file match, or drop the cache.
  cache.valid = false;
  if (!base::WriteFileAtomic(data, SerializeHive(cache.root), kFileMode)) {
    return ErrnoToWin32(errno, ERROR_CANTWRITE);
  }
  // The exclusive lock keeps other writers out between this read and the store, so 41 becomes 42
  // with no number lost.
  uint64_t generation = lock.Generation() + 1;
  lock.SetGeneration(generation);
  FileIdentity id;
  // The identity is taken after the rename and still under the lock, so it describes the file just
  // written. If this fails the save still counts, and the next transaction re-reads the file.
  if (Identify(data, id) && id.exists) {
    cache.identity = id;
    cache.generation = generation;
    cache.valid = true;
  }
  return ERROR_SUCCESS;
}

}  // namespace

uint32_t ReadHive(Hive hive, const std::function<uint32_t(const KeyNode&)>& fn) {
  // The changed flag is dropped, so a read never reaches the save step.
  return Transaction(hive, false, [&](KeyNode& root, bool&) { return fn(root); });
}

uint32_t WriteHive(Hive hive, const std::function<uint32_t(KeyNode&, bool& changed)>& fn) {
  return Transaction(hive, true, fn);
}

}  // namespace qvnx::registry::detail
