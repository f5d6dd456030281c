#pragma once
// The gateway store and its folders.
//
// The store has a root folder (the empty entry identifier) and the gateway's folders MTS-IN and
// MTS-OUT, whose entry identifiers it gives as PR_GW_MTSIN_ENTRYID and PR_GW_MTSOUT_ENTRYID; the
// submitted-mail folder can be opened by its entry identifier too. OpenEntry on the store or on any
// folder opens folders (MAPI_FOLDER) and messages (MAPI_MESSAGE); MAPI_MODIFY opens messages writable.
//
// Thread-safety: stores and folders may be shared between threads.

#include <map>
#include <memory>
#include <mutex>

#include "platform/mapi/message.h"
#include "platform/mapi/new_mail_watch.h"
#include "platform/mapi/notify.h"

namespace qvnx::mapi {

class Folder : public MapiObject {
 public:
  // `key`: a folder key of folder_files.h, or empty for the root folder.
  Folder(SessionRef session, std::string key);

  uint32_t ObjectType() const override { return MAPI_FOLDER; }
  const std::string& key() const { return key_; }

  // Rows: PR_ENTRYID, PR_OBJECT_TYPE and the message's properties, in arrival order.
  [[nodiscard]] HRESULT GetContentsTable(uint32_t flags, std::shared_ptr<Table>& out);
  // A new message of this folder; it appears in the folder when saved. Not in the root folder.
  [[nodiscard]] HRESULT CreateMessage(uint32_t flags, std::shared_ptr<Message>& out);
  // Deletes the listed messages of this folder. MAPI_W_PARTIAL_COMPLETION when some were not there
  // (or belong elsewhere); E_FAIL when a file could not be removed.
  [[nodiscard]] HRESULT DeleteMessages(const std::vector<EntryId>& ids, uint32_t flags);
  [[nodiscard]] HRESULT EmptyFolder(uint32_t flags);
  // Moves a message of this folder whose file cannot be read out of the store's folders, into
  // UnreadableDirectory() (folder_files.h), where nothing offers it again (a file set aside before under
  // the same name is kept: FolderFiles::SetAside). MAPI_E_NOT_FOUND when it is
  // not a message of this folder or not there; E_FAIL when it could not be moved.
  [[nodiscard]] HRESULT SetAsideMessage(const EntryId& id);
  [[nodiscard]] HRESULT OpenEntry(const EntryId& id, uint32_t flags, uint32_t& object_type,
      std::shared_ptr<MapiObject>& out);

 protected:
  [[nodiscard]] HRESULT AllProps(PropList& out) override;

 private:
  std::string key_;
};

class MsgStore : public MapiObject {
 public:
  explicit MsgStore(SessionRef session);
  // Ends every advise connection (waits for their threads).
  ~MsgStore() override;

  uint32_t ObjectType() const override { return MAPI_STORE; }

  // MAPI_E_UNKNOWN_ENTRYID for an identifier that is not of this store, MAPI_E_NOT_FOUND for a
  // message or folder that does not exist, MAPI_E_CORRUPT_DATA for a message file that is no message
  // file, E_FAIL for one that could not be read this time.
  [[nodiscard]] HRESULT OpenEntry(const EntryId& id, uint32_t flags, uint32_t& object_type,
      std::shared_ptr<MapiObject>& out);
  // fnevNewMail on a folder's entry identifier: `sink` is told of every message that arrives there.
  // The store keeps its own reference to the sink until Unadvise. Other events: MAPI_E_NO_SUPPORT.
  [[nodiscard]] HRESULT Advise(const EntryId& id, uint32_t event_mask, std::shared_ptr<AdviseSink> sink,
      uint32_t& connection);
  // MAPI_E_NOT_FOUND for an unknown connection.
  [[nodiscard]] HRESULT Unadvise(uint32_t connection);

 protected:
  [[nodiscard]] HRESULT AllProps(PropList& out) override;

 private:
  std::mutex mu_;
  std::map<uint32_t, std::unique_ptr<NewMailWatch>> watches_;
  uint32_t next_connection_ = 1;
};

// The store's own entry identifier, as the message-stores table gives it.
EntryId GatewayStoreEntryId();

// OpenEntry for store objects, shared by the store and its folders.
[[nodiscard]] HRESULT OpenStoreEntry(const SessionRef& session, const EntryId& id, uint32_t flags,
    uint32_t& object_type,
                       std::shared_ptr<MapiObject>& out);

}  // namespace qvnx::mapi
