#pragma once
// Files on a share, opened with the sharing rules of the connector's shared files:
//   - a reader shares the file with other readers and keeps writers out ("deny write");
//   - a writer keeps everybody out ("exclusive").
// An open that meets a conflicting holder fails at once with ERROR_SHARING_VIOLATION (32); it never
// waits. The rules hold between threads and processes (flock on the file; an open checks after locking
// that the name still names the locked file, so a replacement made meanwhile is not missed).
//
// A writer replaces the whole content: the new bytes go to a temp file in the same directory, which is
// locked, written, synced and renamed over the old name. Readers therefore see the old or the new content,
// never a mixture, and a failed write leaves the old file as it was. The writer keeps its lock on the new
// file until Close.
//
// Paths are network paths (unc_path.h, share_path.h). A ShareFile is used by one thread at a time.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qvnx::share {

enum class ShareMode {
  kDenyWrite,  // read; others may read, not write
  kExclusive,  // read and replace; nobody else may open. Creates the file when it is missing.
};

class ShareFile {
 public:
  ShareFile() = default;
  ~ShareFile() { Close(); }
  ShareFile(const ShareFile&) = delete;
  ShareFile& operator=(const ShareFile&) = delete;

  // Results: ERROR_SUCCESS; the path errors of ResolveUncPath; ERROR_FILE_NOT_FOUND (kDenyWrite on a
  // missing file); ERROR_ACCESS_DENIED (no rights, a directory, a symbolic link);
  // ERROR_SHARING_VIOLATION. Opening an open object closes it first.
  [[nodiscard]] uint32_t Open(std::string_view unc_path, ShareMode mode);

  // The whole current content. ERROR_INVALID_HANDLE when not open, ERROR_READ_FAULT on an I/O error.
  [[nodiscard]] uint32_t ReadAll(std::string& out) const;

  // Replaces the content (kExclusive only, else ERROR_ACCESS_DENIED). On failure the old content stays
  // and the code says why (ERROR_ACCESS_DENIED, ERROR_WRITE_FAULT, ...).
  [[nodiscard]] uint32_t Replace(std::string_view data);

  // Releases the lock. A file that this object created and never wrote is removed again, so a failed
  // write does not leave an empty file behind.
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  const std::filesystem::path& local_path() const { return local_; }

 private:
  int fd_ = -1;
  ShareMode mode_ = ShareMode::kDenyWrite;
  bool created_ = false;
  std::filesystem::path local_;
};

// Open(kDenyWrite) + ReadAll.
[[nodiscard]] uint32_t ReadShareFile(std::string_view unc_path, std::string& out);

// Open(kExclusive) + Replace.
[[nodiscard]] uint32_t ReplaceShareFile(std::string_view unc_path, std::string_view data);

// Names of the regular files in a share directory whose names match the last component of
// `unc_pattern` ("*" any run, "?" one byte; ASCII case ignored), for example
// \\SRV1\QuorvaneEX\*.std. Sorted without regard to case. No match gives ERROR_SUCCESS and an empty
// list; otherwise the path errors of ResolveUncPath.
[[nodiscard]] uint32_t FindShareFiles(std::string_view unc_pattern, std::vector<std::string>& names);

}  // namespace qvnx::share
