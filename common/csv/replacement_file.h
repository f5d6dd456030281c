#pragma once
// A file that replaces another as a whole (qvnx::base::AtomicFile, with its failures kept as an errno
// value): written to a temp file beside the target, then flushed and renamed over it, the directory
// synced after, so the target is either the old file or the complete new one, never half of one, also
// after a crash.
// Destroying an object that was not renamed removes the temp file and leaves the target alone.
//
// The device list exports and the utility's output files (Pagers.dat, ServiceProviders.dat, Devices.dat) are
// written this way. Failures set error() to the errno value. One object on one thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/files.h"

class ReplacementFile {
 public:
  // `mode`: the permissions of the new file (less the process's mask).
  ReplacementFile(std::filesystem::path target, unsigned mode);
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the temp file.
  bool Open();
  // Appends bytes as they are.
  bool Append(std::string_view data);
  // Flushes the data to disk and closes the temp file.
  bool Close();
  // Renames the closed temp file over the target and syncs its directory.
  bool Rename();
  // Close() and Rename().
  bool Commit() { return Close() && Rename(); }

  const std::filesystem::path& target() const { return target_; }
  int error() const { return error_; }

 private:
  // Keeps errno as the error; false.
  bool Fail();

  std::filesystem::path target_;
  unsigned mode_;
  std::optional<qvnx::base::AtomicFile> file_;
  int error_ = 0;
};
