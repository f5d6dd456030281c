// Group send log: "<group>.log" gets one line per send, "<group>.stats" the number of sends logged.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/log/address_mask.h"
#include "QVNXGateway/log/log_text.h"
#include "QVNXGateway/log/message_log.h"
#include "platform/base/files.h"
#include "platform/base/strings.h"
#include "platform/sync/clock.h"

namespace {

// Holds an exclusive flock on an open file; closing the descriptor releases it.
class LockedFile {
 public:
  explicit LockedFile(const std::string& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, qvnx::base::kRootFileMode)) {
    if (fd_ < 0) return;
    int rc;
    do rc = ::flock(fd_, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~LockedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The count in a ".stats" file: the decimal value of its first line; a missing, empty or non-numeric
// file counts as 0.
int32_t ReadCount(const std::string& path) {
  std::string text;
  if (!qvnx::base::ReadWholeFile(path, text)) return 0;
  return qvnx::base::AtoI32(std::string_view(text).substr(0, text.find_first_of("\r\n")));
}

}  // namespace

bool MessageLog::LogGroupSend(std::string_view from_name, std::string_view group_name, std::string_view message) {
  if (!logtext::IsPlainFileName(group_name)) {
    TraceEvent(kTraceMessageLog, "LogGroupSend: the group name is not a plain file name; nothing logged");
    return false;
  }
  time_t now = qvnx::sync::Now();
  std::string base = logtext::JoinDirectory(m_settings.Directory, group_name);
  std::string line = logtext::LineStamp(now) + "\"" + logtext::CleanLineValue(logtext::MaskAddressText(from_name)) +
                     "\",\"" + logtext::CleanLineValue(message) + "\"\r\n";
  // The lock on the group's ".log" file makes each send's line and count one step against every other
  // caller, in this process or another. The count file is replaced whole, so a crash never leaves it
  // cut short.
  LockedFile log(base + ".log");
  if (log.fd() < 0 || !qvnx::base::WriteAll(log.fd(), line)) {
    TraceEvent(kTraceMessageLog, "LogGroupSend: cannot write " + base + ".log");
    return false;
  }
  std::string stats = base + ".stats";
  int32_t count = ReadCount(stats);
  if (count < INT32_MAX) ++count;
  if (!qvnx::base::WriteFileAtomic(stats, qvnx::base::Format("%li", static_cast<long>(count)))) {
    TraceEvent(kTraceMessageLog, "LogGroupSend: cannot write " + stats);
    return false;
  }
  return true;
}
