#pragma once
// File helpers shared by the layers: whole-file reads and atomic replacement.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/base/root.h"

namespace qvnx::base {

// Reads the whole file. Returns false (and leaves `out` empty) when it cannot be opened or read.
[[nodiscard]] bool ReadWholeFile(const std::filesystem::path& path, std::string& out);

// Writes all of `data` to `fd` (again after EINTR and short writes). False with errno set on failure.
[[nodiscard]] bool WriteAll(int fd, std::string_view data);

// Reads exactly `size` bytes from `fd` into `out` (again after EINTR and short reads). False at an end
// of file before `size` bytes or on an error (errno set); `out` may then hold part of the bytes.
[[nodiscard]] bool ReadExactly(int fd, void* out, size_t size);

// Points `link` at `target` through a fresh symbolic link renamed over it, so the name never goes
// missing nor dangles while it is replaced. False with `ec` set on failure; the temporary link is
// removed and `link` is untouched.
[[nodiscard]] bool ReplaceSymlink(const std::filesystem::path& target, const std::filesystem::path& link,
                                  std::error_code& ec);

// fsyncs the directory `dir` (so that a rename in it lasts); best effort.
void SyncDirectory(const std::filesystem::path& dir);

// The steps of an atomic replacement of a file, for writers that build the content piece by piece or
// keep the new file open: a temp file in the target's directory gets the data; Commit syncs it, renames
// it over the target and syncs the directory. Until Commit succeeds the target is untouched, and the
// destructor removes the temp file. The file is made with `mode` less the process's mask (see
// ProtectCreatedFiles). Failures leave errno set.
//
// A writer that replaces several files together first Closes each (its data synced, nothing renamed
// yet), and Commits them only when every one was written.
class AtomicFile {
 public:
  AtomicFile(const std::filesystem::path& target, unsigned mode = kRootFileMode);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // The temp file's descriptor; -1 when it could not be made.
  int fd() const { return fd_; }
  [[nodiscard]] bool Write(std::string_view data);
  // Syncs and closes the temp file; the target stays untouched until Commit.
  [[nodiscard]] bool Close();
  // Syncs (unless Closed), renames and syncs the directory. With `keep_open` the descriptor stays open for the caller
  // (see Release); otherwise it is closed before the rename, and a failed close fails the commit.
  [[nodiscard]] bool Commit(bool keep_open = false);
  // After a Commit with keep_open: hands the descriptor over to the caller.
  [[nodiscard]] int Release();

 private:
  std::filesystem::path target_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
};

// Replaces `path` with `data`: writes a temp file in the same directory, fsyncs it, renames it over
// the target and fsyncs the directory. On failure the temp file is removed, the target is untouched,
// and errno describes the failure. `mode` applies to the new file.
[[nodiscard]] bool WriteFileAtomic(const std::filesystem::path& path, std::string_view data, unsigned mode = kRootFileMode);

// Appends `data` to `path` (created with `mode` when missing) in one write.
[[nodiscard]] bool AppendToFile(const std::filesystem::path& path, std::string_view data, unsigned mode = kRootFileMode);

}  // namespace qvnx::base
