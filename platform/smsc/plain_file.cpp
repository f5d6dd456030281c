/*
 * Both public functions go through OpenPlain, which opens first and then checks the file type, and
 * they close the descriptor before returning. Failures come back as false plus a text.
 */
#include "platform/smsc/plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/files.h"

namespace qvnx::smsc {

namespace {

// Opens without waiting and keeps the descriptor only for a regular file; -1 with `why` otherwise.
int OpenPlain(const std::filesystem::path& path, int flags, unsigned mode, std::string* why) {
  // O_NONBLOCK makes opening a FIFO return at once instead of waiting for its other end.
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) {
    *why = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  // Checking the open descriptor rather than the path leaves no gap in which the name could come
  // to mean another file.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *why = "not a regular file";
    return -1;
  }
  return fd;
}

}  // namespace

bool ReadPlainFile(const std::filesystem::path& path, std::string& out, std::string* why) {
  out.clear();
  int fd = OpenPlain(path, O_RDONLY, 0, why);
  if (fd < 0) return false;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::strerror(errno);
      ::close(fd);
      out.clear();
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

bool AppendToPlainFile(const std::filesystem::path& path, std::string_view data, unsigned mode, std::string* why) {
  int fd = OpenPlain(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, mode, why);
  if (fd < 0) return false;
  bool ok = base::WriteAll(fd, data);
  // errno is read before close, which could overwrite it.
  if (!ok) *why = std::strerror(errno);
  ::close(fd);
  return ok;
}

}  // namespace qvnx::smsc
