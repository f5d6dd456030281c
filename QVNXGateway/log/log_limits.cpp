// Size and count limits of the result log files: a file beyond MaximumSize KB is cut at its front (at a
// line start), and dated files beyond MaximumNumber + 1 are deleted oldest first.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/log/log_text.h"
#include "QVNXGateway/log/message_log.h"
#include "platform/base/files.h"

namespace {

constexpr size_t kCopyChunk = 32767;

// Closes the descriptor when it goes out of scope.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

ssize_t ReadAt(int fd, char* buf, size_t n, off_t at) {
  ssize_t got;
  do got = ::pread(fd, buf, n, at);
  while (got < 0 && errno == EINTR);
  return got;
}

// Offset just past the first LF at or after `from`, or -1 when the file ends first.
off_t NextLineStart(int fd, off_t from) {
  char buf[4096];
  for (off_t at = from;;) {
    ssize_t got = ReadAt(fd, buf, sizeof buf, at);
    if (got <= 0) return -1;
    const char* lf = static_cast<const char*>(memchr(buf, '\n', static_cast<size_t>(got)));
    if (lf != nullptr) return at + (lf - buf) + 1;
    at += got;
  }
}

// Copies `src` from `from` to its end into `dst`, not yet committed.
bool CopyTail(int src, off_t from, qvnx::base::AtomicFile& dst) {
  if (dst.fd() < 0) return false;
  std::vector<char> buf(kCopyChunk);
  for (off_t at = from;;) {
    ssize_t got = ReadAt(src, buf.data(), buf.size(), at);
    if (got < 0) return false;
    if (got == 0) return true;
    if (!dst.Write(std::string_view(buf.data(), static_cast<size_t>(got)))) return false;
    at += got;
  }
}

}  // namespace

bool MessageLog::TrimLogFile(const std::string& path) const {
  if (m_settings.LimitSize == 0) return false;
  off_t limit = static_cast<off_t>(m_settings.MaximumSize) * 1024;
  Fd in{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat st {};
  if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || st.st_size <= limit || limit <= 0) return false;
  off_t start = NextLineStart(in.fd, st.st_size - limit);
  if (start < 0) return false;
  // The cut file replaces the log in one rename, so a failure at any step leaves the log as it was.
  qvnx::base::AtomicFile cut(path);
  if (!CopyTail(in.fd, start, cut) || !cut.Commit()) {
    TraceEvent(kTraceMessageLog, "TrimLogFile: could not cut " + path);
    return false;
  }
  return true;
}

bool MessageLog::CleanupLogFiles() {
  if (!Lock()) {
    TraceEvent(kTraceMessageLog, "CleanupLogFiles: the log stayed busy; nothing deleted");
    return false;
  }
  static const char kIntervalLetters[] = {'D', 'W', 'M'};
  if (m_settings.Style == 1 && m_settings.NewFile == 1 && m_settings.LimitNumber == 1 &&
      m_settings.Interval >= 0 && m_settings.Interval <= 2) {
    std::string head = m_logNamePrefix + kIntervalLetters[m_settings.Interval];
    std::string dir = m_settings.Directory.empty() ? std::string(".") : m_settings.Directory;
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      if (name.size() >= head.size() + 4 && name.starts_with(head) && name.ends_with(".log") &&
          it->is_regular_file(ec))
        names.push_back(std::move(name));
    }
    // Dated names sort by date in byte order, so the front holds the oldest files. A negative maximum
    // still keeps the file being written.
    std::sort(names.begin(), names.end());
    size_t keep = static_cast<size_t>(std::max(m_settings.MaximumNumber, 0)) + 1;
    for (size_t i = 0; i + keep < names.size(); ++i)
      std::filesystem::remove(logtext::JoinDirectory(m_settings.Directory, names[i]), ec);
  }
  Unlock();
  return true;
}
