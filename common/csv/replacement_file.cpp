#include "common/csv/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/base/files.h"

ReplacementFile::ReplacementFile(std::filesystem::path target, unsigned mode)
    : target_(std::move(target)), mode_(mode) {}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty() && !renamed_) ::unlink(temp_.c_str());
}

bool ReplacementFile::Fail() {
  error_ = errno;
  return false;
}

bool ReplacementFile::Open() {
  std::string pattern = target_.string() + ".tmpXXXXXX";
  fd_ = ::mkstemp(pattern.data());
  if (fd_ < 0) return Fail();
  temp_ = pattern;
  if (::fchmod(fd_, mode_) != 0) return Fail();
  return true;
}

bool ReplacementFile::Append(std::string_view data) {
  if (fd_ < 0) return false;
  return qvnx::base::WriteAll(fd_, data) || Fail();
}

bool ReplacementFile::Close() {
  if (fd_ < 0) return false;
  bool ok = ::fsync(fd_) == 0 || Fail();
  if (::close(fd_) != 0 && ok) ok = Fail();
  fd_ = -1;
  return ok;
}

bool ReplacementFile::Rename() {
  if (temp_.empty() || fd_ >= 0) return false;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail();
  renamed_ = true;
  qvnx::base::SyncDirectory(target_.parent_path());  // so that the rename lasts a crash
  return true;
}
