/*
 * Keeps small text files in the run directory that tie a service name to class ids, and searches
 * them. A server keeps the inode PublishClasses returns and passes it to WithdrawClasses, which
 * uses it to recognise the file as its own. FindNoticedClassService works from the other side: it
 * scans the directory, filters entries by name, socket and file ownership, and only then compares
 * ids. The two sides share no memory, only the directory.
 */
#include "platform/rpc/class_notice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/base/strings.h"
#include "platform/com/com_errors.h"
#include "platform/rpc/endpoints.h"

namespace qvnx::rpc {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNoticeSuffix = ".classes";
constexpr size_t kMaxNoticeBytes = 64 * 1024;

// The text of a notice the caller may take; false for any other file.
bool ReadTrustedNotice(const fs::path& path, std::string& text) {
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting on a FIFO
  // without a writer. The checks then use the descriptor, so the file examined is the file read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  const bool trusted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_uid == 0 || st.st_uid == ::geteuid()) &&
                       (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && static_cast<size_t>(st.st_size) <= kMaxNoticeBytes;
  text.clear();
  char buffer[4096];
  ssize_t n = 0;
  // The limit is tested again here because the file can grow after fstat. Stopping at the limit
  // leaves n positive and a read error leaves it negative, so only n == 0, the real end of the
  // file, counts as success.
  while (trusted && text.size() <= kMaxNoticeBytes && (n = ::read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, n);
  }
  ::close(fd);
  return trusted && n == 0;
}

bool NamesClass(const std::string& text, std::string_view clsid) {
  for (const std::string& line : base::Split(text, '\n')) {
    if (base::EqualsNoCase(base::Trim(line), clsid)) return true;
  }
  return false;
}

bool SocketThere(const std::string& service) {
  struct stat st {};
  return ::lstat(ServiceSocketPath(service).c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

std::string ClassNoticePath(const std::string& service) {
  return (base::RootDirectory() / "run" / (service + kNoticeSuffix)).string();
}

ino_t PublishClasses(const std::string& service, const std::vector<CLSID>& classes, bool set_group, gid_t group) {
  if (!IsValidServiceName(service)) return 0;
  std::string text;
  for (const CLSID& clsid : classes) text += com::GuidToString(clsid) + "\n";
  const std::string path = ClassNoticePath(service);
  struct stat st {};
  if (!base::WriteFileAtomic(path, text, 0640) || ::stat(path.c_str(), &st) != 0) return 0;
  if (set_group) {
    // A uid of -1 leaves the owner as it is, which ReadTrustedNotice checks. A failed change of
    // group still leaves the notice published.
    int ignored = ::chown(path.c_str(), static_cast<uid_t>(-1), group);
    (void)ignored;
  }
  return st.st_ino;
}

void WithdrawClasses(const std::string& service, ino_t published) {
  if (published == 0 || !IsValidServiceName(service)) return;
  const std::string path = ClassNoticePath(service);
  struct stat st {};
  // Only our own notice: another server may have taken the name meanwhile.
  if (::stat(path.c_str(), &st) == 0 && st.st_ino == published) ::unlink(path.c_str());
}

HRESULT FindNoticedClassService(std::string_view clsid, std::string& service) {
  std::vector<std::string> found;
  std::error_code ec;
  // With the error code, a run directory that is absent or unreadable ends the loop instead of
  // throwing, and the class counts as not registered.
  for (fs::directory_iterator it(base::RootDirectory() / "run", ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.extension() != kNoticeSuffix) continue;
    const std::string name = path.stem().string();
    std::string text;
    if (IsValidServiceName(name) && SocketThere(name) && ReadTrustedNotice(path, text) && NamesClass(text, clsid)) {
      found.push_back(name);
    }
  }
  // Directory order is unspecified, so two matches are refused rather than settled by whichever
  // came first.
  if (found.size() != 1) return REGDB_E_CLASSNOTREG;
  service = found.front();
  return S_OK;
}

}  // namespace qvnx::rpc
