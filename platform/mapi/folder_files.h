#pragma once
// The files behind the gateway store: one directory per folder under $QVNX_ROOT/mapi/store/ ("mts-in",
// "mts-out", "submitted"), one file "<id>.msg" per message (message_data.h gives its form).
//
// Every write replaces the file atomically (temp file + rename), so a reader never sees half a
// message; the temporary file of a writer that died mid-write is removed when the next process writes a
// new message to the folder. Saving an existing message, deleting and emptying take an exclusive flock
// on the folder's ".lock" file, so a message deleted by one thread or process is never brought back by
// another's save; new messages are written under a shared one, side by side. Reads take no lock. Each
// call opens its own descriptors: safe from any thread and beside other processes (the qvnx-mta tool).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mapi/mapi_types.h"
#include "platform/mapi/message_data.h"

namespace qvnx::mapi {

// Folder keys, as they appear in entry identifiers.
inline constexpr std::string_view kMtsInFolder = "MTS-IN";
inline constexpr std::string_view kMtsOutFolder = "MTS-OUT";
// Where submitted messages go (the transfer agent's side of MTS-IN).
inline constexpr std::string_view kSubmittedFolder = "SUBMITTED";

// The three keys, in that order.
const std::vector<std::string_view>& FolderKeys();
// The key named by `name` (any case), or empty.
std::string_view FindFolderKey(std::string_view name);

// A message id is 32 lower-case hexadecimal digits; anything else never names a file.
bool IsValidMessageId(std::string_view id);

// Where message files that cannot be read are moved out of their folder ($QVNX_ROOT/mapi/store/unreadable,
// created when missing, mode 0700): no folder lists them, so they are not offered again.
std::filesystem::path UnreadableDirectory();

class FolderFiles {
 public:
  // `key` must be one of FolderKeys().
  explicit FolderFiles(std::string_view key);

  const std::string& key() const { return key_; }
  // The directory (created when missing, mode 0700).
  std::filesystem::path Directory() const;

  // A new id, unique across threads and processes; ids sort in creation order.
  static std::string NewMessageId();

  // Ids of the folder's messages in creation order. E_FAIL when the directory cannot be read.
  [[nodiscard]] HRESULT List(std::vector<std::string>& ids) const;
  bool Exists(std::string_view id) const;
  // MAPI_E_NOT_FOUND when there is no such message, MAPI_E_CORRUPT_DATA when its file is no message file
  // (message_data.h), E_FAIL when the file could not be read (out of descriptors, an I/O error: it may be
  // read later).
  [[nodiscard]] HRESULT Load(std::string_view id, MessageData& out) const;
  // Writes the message. With `must_exist`, MAPI_E_NOT_FOUND when it has been deleted meanwhile.
  // MAPI_E_NOT_ENOUGH_DISK when the disk (or the quota) is full, E_FAIL when the file cannot be written
  // otherwise (the old content stays in either case).
  [[nodiscard]] HRESULT Save(std::string_view id, const MessageData& m, bool must_exist);
  // MAPI_E_NOT_FOUND when the message was not there.
  [[nodiscard]] HRESULT Delete(std::string_view id);
  // Moves the message's file, under its own name, into UnreadableDirectory(); when a file of that name is
  // there already (the same id set aside before) it is kept, and this one becomes "<id>.2.msg" (".3",
  // and so on). MAPI_E_NOT_FOUND when the message was not there, E_FAIL when it could not be moved (it
  // stays).
  [[nodiscard]] HRESULT SetAside(std::string_view id);
  // Deletes every message; E_FAIL when one could not be removed.
  [[nodiscard]] HRESULT DeleteAll();

 private:
  std::filesystem::path PathOf(std::string_view id) const;
  // Removes "<id>.msg.tmp*" files, under the folder's exclusive lock: every writer holds the lock
  // (shared or exclusive) while its temporary file exists, so what is found then was left by a writer
  // that died. Done the first time this process writes a new message to the folder.
  void RemoveStaleTemporariesOnce() const;
  void RemoveStaleTemporaries() const;
  std::string key_;
};

}  // namespace qvnx::mapi
