/*
 * Stores each message as one file, named by its id, in a directory per folder. Ids are checked
 * before a path is built from them, and errno is translated into MAPI results. Saving, deleting
 * and setting aside hold the directory's ".lock" file; listing and loading take no lock, so a
 * listed message may be gone when it is loaded.
 */
#include "platform/mapi/folder_files.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/base/strings.h"
#include "platform/mapi/file_lock.h"

namespace qvnx::mapi {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuffix = ".msg";
// How many files of one message id UnreadableDirectory() keeps: "<id>.msg", "<id>.2.msg" and so on.
constexpr int kMaxAsideCopies = 1000;

}  // namespace

const std::vector<std::string_view>& FolderKeys() {
  static const std::vector<std::string_view> keys = {kMtsInFolder, kMtsOutFolder, kSubmittedFolder};
  return keys;
}

// Returns the spelling from FolderKeys(), not the caller's, and an empty view for an unknown name.
std::string_view FindFolderKey(std::string_view name) {
  for (std::string_view k : FolderKeys())
    if (base::EqualsNoCase(k, name)) return k;
  return {};
}

// The fixed alphabet leaves out '/' and '.', so an id cannot name another directory or a file such
// as ".lock". Upper-case digits are refused.
bool IsValidMessageId(std::string_view id) {
  return id.size() == 32 &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

fs::path UnreadableDirectory() { return base::RootSubdirectory("mapi/store/unreadable", true); }

FolderFiles::FolderFiles(std::string_view key) : key_(key) {}

fs::path FolderFiles::Directory() const {
  return base::RootSubdirectory("mapi/store/" + base::ToLower(key_), true);
}

fs::path FolderFiles::PathOf(std::string_view id) const {
  return Directory() / (std::string(id) + std::string(kSuffix));
}

std::string FolderFiles::NewMessageId() {
  static std::atomic<uint32_t> counter{0};
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  // 16 + 8 + 8 digits make the 32 that IsValidMessageId expects. The time comes first and is
  // zero-padded, so sorting ids as text sorts them by clock time. The process id and counter keep
  // apart ids made at the same instant.
  return base::Format("%016llx%08x%08x", static_cast<unsigned long long>(ns), static_cast<unsigned>(::getpid()),
                      counter.fetch_add(1) + 1);
}

HRESULT FolderFiles::List(std::vector<std::string>& ids) const {
  ids.clear();
  std::error_code ec;
  for (fs::directory_iterator it(Directory(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.size() <= kSuffix.size() || name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
      continue;
    name.resize(name.size() - kSuffix.size());
    if (IsValidMessageId(name)) ids.push_back(std::move(name));
  }
  if (ec) return E_FAIL;
  // Directory order is arbitrary; sorting puts the ids in order of their time part.
  std::sort(ids.begin(), ids.end());
  return S_OK;
}

bool FolderFiles::Exists(std::string_view id) const {
  std::error_code ec;
  return IsValidMessageId(id) && fs::exists(PathOf(id), ec);
}

HRESULT FolderFiles::Load(std::string_view id, MessageData& out) const {
  if (!IsValidMessageId(id)) return MAPI_E_NOT_FOUND;
  std::string text;
  if (!base::ReadWholeFile(PathOf(id), text)) return errno == ENOENT ? MAPI_E_NOT_FOUND : E_FAIL;
  return DecodeMessage(text, out) ? S_OK : MAPI_E_CORRUPT_DATA;
}

HRESULT FolderFiles::Save(std::string_view id, const MessageData& m, bool must_exist) {
  if (!IsValidMessageId(id)) return MAPI_E_INVALID_PARAMETER;
  std::string text = EncodeMessage(m);
  // Must come before the shared lock is taken. It takes the exclusive lock through a descriptor of
  // its own, and flock would make this thread wait for itself.
  if (!must_exist) RemoveStaleTemporariesOnce();
  // A new message has an id no one else knows yet: its writers need each other's exclusion only
  // against the removal of temporaries, and write side by side, sharing the file system's commits.
  FileLock lock(Directory() / ".lock", must_exist ? FileLock::Mode::kExclusive : FileLock::Mode::kShared);
  if (!lock.held()) return E_FAIL;
  // Checked under the exclusive lock, so a Delete cannot slip in before the write and have its
  // message brought back.
  if (must_exist && !Exists(id)) return MAPI_E_NOT_FOUND;
  if (base::WriteFileAtomic(PathOf(id), text, 0600)) return S_OK;
  return errno == ENOSPC || errno == EDQUOT ? MAPI_E_NOT_ENOUGH_DISK : E_FAIL;
}

void FolderFiles::RemoveStaleTemporariesOnce() const {
  static std::mutex mutex;
  static std::set<fs::path> cleaned;  // folders already cleaned by this process
  const fs::path directory = Directory();
  std::lock_guard<std::mutex> guard(mutex);
  if (cleaned.count(directory) != 0) return;
  // Save holds the lock while it writes, so a temporary found under the exclusive lock belongs to
  // no running Save and is left over from an interrupted one.
  FileLock lock(directory / ".lock");
  // The folder is not marked as cleaned, so the next new message tries again.
  if (!lock.held()) return;
  RemoveStaleTemporaries();
  cleaned.insert(directory);
}

// The caller must hold the exclusive lock, or files still being written could be removed.
void FolderFiles::RemoveStaleTemporaries() const {
  std::error_code ec;
  for (fs::directory_iterator it(Directory(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // In "<id>.msg.tmp1" the match is at 32 and the part before it must be a valid id, so other
    // files are left alone.
    const size_t at = name.find(std::string(kSuffix) + ".tmp");
    if (at != std::string::npos && IsValidMessageId(std::string_view(name).substr(0, at))) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

HRESULT FolderFiles::Delete(std::string_view id) {
  if (!IsValidMessageId(id)) return MAPI_E_NOT_FOUND;
  FileLock lock(Directory() / ".lock");
  if (!lock.held()) return E_FAIL;
  if (::unlink(PathOf(id).c_str()) == 0) return S_OK;
  return errno == ENOENT ? MAPI_E_NOT_FOUND : E_FAIL;
}

HRESULT FolderFiles::SetAside(std::string_view id) {
  if (!IsValidMessageId(id)) return MAPI_E_NOT_FOUND;
  const fs::path directory = UnreadableDirectory();
  // This locks the source folder only. The target directory is shared by the folders, and link,
  // which fails on an existing name, settles a race there.
  FileLock lock(Directory() / ".lock");
  if (!lock.held()) return E_FAIL;
  const fs::path from = PathOf(id);
  // A file set aside earlier under the same name (the same id from another folder, or again) is kept:
  // the link takes the first free name and never replaces one.
  for (int n = 1; n <= kMaxAsideCopies; ++n) {
    const std::string name =
        std::string(id) + (n == 1 ? std::string() : "." + std::to_string(n)) + std::string(kSuffix);
    if (::link(from.c_str(), (directory / name).c_str()) == 0) {
      if (::unlink(from.c_str()) == 0) return S_OK;
      std::error_code ignored;
      fs::remove(directory / name, ignored);  // it stays where it was; no second copy is left behind
      return E_FAIL;
    }
    if (errno == ENOENT) return MAPI_E_NOT_FOUND;
    if (errno != EEXIST) return E_FAIL;
  }
  return E_FAIL;
}

HRESULT FolderFiles::DeleteAll() {
  // Held across listing and removal, so no Save gets in between. The loop calls unlink itself
  // because Delete would wait for this same lock.
  FileLock lock(Directory() / ".lock");
  if (!lock.held()) return E_FAIL;
  std::vector<std::string> ids;
  HRESULT hr = List(ids);
  if (FAILED(hr)) return hr;
  // A file that cannot be removed does not stop the rest, but the result stays E_FAIL; one already
  // gone counts as removed.
  for (const std::string& id : ids)
    if (::unlink(PathOf(id).c_str()) != 0 && errno != ENOENT) hr = E_FAIL;
  return hr;
}

}  // namespace qvnx::mapi
