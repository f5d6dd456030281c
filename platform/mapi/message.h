#pragma once
// Messages and attachments.
//
// A message object works on its own copy of the message. Every change (SetProps, ModifyRecipients, a
// saved attachment) is visible through the same object at once; SaveChanges hands the copy on: a
// message in a folder writes its file (folder_files.h), an embedded message goes into its attachment
// object, an attachment into its message. So an embedded message reaches the file when it, its
// attachment and the outer message have been saved, in that order.
//
// Objects opened without MAPI_MODIFY are read-only: changes fail with MAPI_E_NO_ACCESS. After
// SubmitMessage the message is read-only too.
//
// Computed properties: a message in a folder has PR_ENTRYID; every message has PR_OBJECT_TYPE; a
// recipient row has PR_ROWID (first); an attachment has PR_ATTACH_NUM and, when it holds a message,
// PR_ATTACH_DATA_OBJ as a PT_OBJECT value. Setting them has no effect. Placeholder values (PT_ERROR,
// PT_NULL) are not stored by SetProps or ModifyRecipients.
//
// Thread-safety: each object has its own lock; an object may be shared between threads.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mapi/folder_files.h"
#include "platform/mapi/mapi_object.h"
#include "platform/mapi/message_data.h"
#include "platform/mapi/table.h"

namespace qvnx::mapi {

class Attach;

class Message : public MapiObject, public std::enable_shared_from_this<Message> {
 public:
  // A message of folder `folder_key`: `exists` when it was read from its file, false for a new one.
  Message(SessionRef session, std::string folder_key, std::string id, MessageData data, bool exists,
          bool writable);
  // An embedded message of `parent`.
  Message(SessionRef session, std::shared_ptr<Attach> parent, MessageData data, bool writable);

  uint32_t ObjectType() const override { return MAPI_MESSAGE; }
  [[nodiscard]] HRESULT SetProps(const PropList& values) override;

  // A table of the recipient rows as they are now.
  [[nodiscard]] HRESULT GetRecipientTable(uint32_t flags, std::shared_ptr<Table>& out);
  // flags 0: the entries replace every recipient (row ids from 0); MODRECIP_ADD: they are appended
  // (new row ids after the highest). Other flags: MAPI_E_NO_SUPPORT.
  [[nodiscard]] HRESULT ModifyRecipients(uint32_t flags, const AdrList& entries);
  // MAPI_E_NOT_FOUND when there is no attachment of that number.
  [[nodiscard]] HRESULT OpenAttach(int32_t number, uint32_t flags, std::shared_ptr<Attach>& out);
  // A new attachment; it becomes part of the message when it is saved.
  [[nodiscard]] HRESULT CreateAttach(uint32_t flags, int32_t& number, std::shared_ptr<Attach>& out);
  // Copies everything (properties but `excluded`, recipients, attachments with their embedded
  // messages) into `dest`, whose recipients and attachments are replaced and properties merged.
  [[nodiscard]] HRESULT CopyTo(const std::vector<PropTag>& excluded, Message& dest);
  // See above. A message deleted from its folder meanwhile: MAPI_E_NOT_FOUND (it is not brought back).
  [[nodiscard]] HRESULT SaveChanges(uint32_t flags);
  // Puts the message into the submitted-mail folder. Unless PR_DELETE_AFTER_SUBMIT is TRUE it is also
  // saved in its folder; with it, it is removed from there. Only messages in a folder.
  [[nodiscard]] HRESULT SubmitMessage(uint32_t flags);

  // The entry identifier (empty for an embedded message).
  EntryId entry_id() const;

 protected:
  [[nodiscard]] HRESULT AllProps(PropList& out) override;

 private:
  friend class Attach;
  [[nodiscard]] HRESULT Writable() const;
  // Called by a saved attachment object.
  void StoreAttachment(const AttachmentData& a);

  mutable std::mutex mu_;
  MessageData data_;
  bool writable_;
  std::string folder_key_;  // empty for an embedded message
  std::string id_;
  bool exists_ = false;
  std::shared_ptr<Attach> parent_;
  int32_t next_attach_ = 0;
};

class Attach : public MapiObject, public std::enable_shared_from_this<Attach> {
 public:
  Attach(SessionRef session, std::shared_ptr<Message> parent, AttachmentData data, bool writable);

  uint32_t ObjectType() const override { return MAPI_ATTACH; }
  [[nodiscard]] HRESULT SetProps(const PropList& values) override;
  // Only PR_ATTACH_DATA_OBJ: the embedded message. MAPI_CREATE makes a new empty one (replacing any);
  // without it, MAPI_E_NOT_FOUND when the attachment holds no message. MAPI_MODIFY (or MAPI_CREATE)
  // opens it writable.
  [[nodiscard]] HRESULT OpenProperty(PropTag tag, uint32_t flags, std::shared_ptr<Message>& out);
  [[nodiscard]] HRESULT SaveChanges(uint32_t flags);

 protected:
  [[nodiscard]] HRESULT AllProps(PropList& out) override;

 private:
  friend class Message;
  void StoreEmbedded(const MessageData& m);

  mutable std::mutex mu_;
  std::shared_ptr<Message> parent_;
  AttachmentData data_;
  bool writable_;
};

}  // namespace qvnx::mapi
