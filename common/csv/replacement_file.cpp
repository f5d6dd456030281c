#include "common/csv/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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
  while (!data.empty()) {
    ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail();
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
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
  return true;
}
