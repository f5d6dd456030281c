/*
 * Lets callers edit messages and attachments as private copies that are handed outward on save.
 * Opening goes inward, from message to attachment to embedded message, and each child gets a copy
 * of the data plus a shared reference that keeps its parent alive. Saving goes back out through
 * StoreEmbedded and StoreAttachment until a message with a folder key writes its file. Each object
 * guards its data with its own mutex, and a child releases its lock before calling its parent, so
 * no two of these locks are held together.
 */
#include "platform/mapi/message.h"

#include <algorithm>

#include "platform/mapi/entry_ids.h"
#include "platform/mapi/prop_tags.h"

namespace qvnx::mapi {

namespace {

PropList RecipientRow(const RecipientData& r) {
  PropList row;
  row.reserve(r.props.size() + 1);
  row.push_back(PropValue::Long(PR_ROWID, r.row_id));
  row.insert(row.end(), r.props.begin(), r.props.end());
  return row;
}

// PR_ROWID in the entry is left out of the stored properties; the number given here is the one
// RecipientRow reports.
RecipientData NewRecipient(int32_t row_id, const PropList& entry) {
  RecipientData r;
  r.row_id = row_id;
  StoreValues(r.props, entry, {PR_ROWID});
  return r;
}

}  // namespace

Message::Message(SessionRef session, std::string folder_key, std::string id, MessageData data, bool exists,
                 bool writable)
    : MapiObject(std::move(session)),
      data_(std::move(data)),
      writable_(writable),
      folder_key_(std::move(folder_key)),
      id_(std::move(id)),
      exists_(exists) {
  // Numbering continues after the highest number, not the count: with attachments 0 and 3 the next
  // one is 4.
  for (const AttachmentData& a : data_.attachments) next_attach_ = std::max(next_attach_, a.number + 1);
}

Message::Message(SessionRef session, std::shared_ptr<Attach> parent, MessageData data, bool writable)
    : MapiObject(std::move(session)), data_(std::move(data)), writable_(writable), parent_(std::move(parent)) {
  for (const AttachmentData& a : data_.attachments) next_attach_ = std::max(next_attach_, a.number + 1);
}

EntryId Message::entry_id() const {
  if (folder_key_.empty()) return EntryId();
  return MakeStoreEntryId({StoreObjectKind::kMessage, folder_key_, id_});
}

// Call with mu_ held, because SubmitMessage changes writable_. An ended session is reported ahead
// of a read-only message.
HRESULT Message::Writable() const {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  return writable_ ? S_OK : MAPI_E_NO_ACCESS;
}

HRESULT Message::AllProps(PropList& out) {
  std::lock_guard<std::mutex> lock(mu_);
  out.clear();
  // entry_id() takes no lock, so it can be called while mu_ is held; the folder key and id it
  // reads do not change after construction.
  if (!folder_key_.empty()) out.push_back(PropValue::Binary(PR_ENTRYID, entry_id()));
  out.push_back(PropValue::Long(PR_OBJECT_TYPE, MAPI_MESSAGE));
  out.insert(out.end(), data_.props.begin(), data_.props.end());
  return S_OK;
}

HRESULT Message::SetProps(const PropList& values) {
  std::lock_guard<std::mutex> lock(mu_);
  HRESULT hr = Writable();
  if (FAILED(hr)) return hr;
  StoreValues(data_.props, values, {PR_ENTRYID, PR_OBJECT_TYPE});
  return S_OK;
}

HRESULT Message::GetRecipientTable(uint32_t, std::shared_ptr<Table>& out) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  std::lock_guard<std::mutex> lock(mu_);
  RowSet rows;
  for (const RecipientData& r : data_.recipients) rows.push_back(RecipientRow(r));
  out = std::make_shared<Table>(MakeFixedTableSource(std::move(rows)));
  return S_OK;
}

HRESULT Message::ModifyRecipients(uint32_t flags, const AdrList& entries) {
  std::lock_guard<std::mutex> lock(mu_);
  HRESULT hr = Writable();
  if (FAILED(hr)) return hr;
  // Checked before anything is cleared, so a refused call leaves the recipients as they were.
  if (flags != 0 && flags != MODRECIP_ADD) return MAPI_E_NO_SUPPORT;
  int32_t next = 0;
  if (flags == MODRECIP_ADD) {
    // With row ids 0 and 4 present, added recipients start at 5; an empty list starts at 0.
    for (const RecipientData& r : data_.recipients) next = std::max(next, r.row_id + 1);
  } else {
    data_.recipients.clear();
  }
  for (const PropList& e : entries) data_.recipients.push_back(NewRecipient(next++, e));
  return S_OK;
}

HRESULT Message::OpenAttach(int32_t number, uint32_t flags, std::shared_ptr<Attach>& out) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  std::lock_guard<std::mutex> lock(mu_);
  for (const AttachmentData& a : data_.attachments) {
    if (a.number == number) {
      // The attachment is writable only if this message is and the caller asked for MAPI_MODIFY.
      // shared_from_this() requires the message itself to be owned by a shared_ptr.
      out = std::make_shared<Attach>(session(), shared_from_this(), a, writable_ && (flags & MAPI_MODIFY) != 0);
      return S_OK;
    }
  }
  return MAPI_E_NOT_FOUND;
}

HRESULT Message::CreateAttach(uint32_t, int32_t& number, std::shared_ptr<Attach>& out) {
  std::lock_guard<std::mutex> lock(mu_);
  HRESULT hr = Writable();
  if (FAILED(hr)) return hr;
  AttachmentData a;
  // The number is used up now, although the attachment joins the list only when saved. Two unsaved
  // attachments therefore never share a number, and an abandoned one leaves a gap.
  a.number = next_attach_++;
  number = a.number;
  out = std::make_shared<Attach>(session(), shared_from_this(), std::move(a), true);
  return S_OK;
}

HRESULT Message::CopyTo(const std::vector<PropTag>& excluded, Message& dest) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  if (&dest == this) return MAPI_E_INVALID_PARAMETER;
  // The data is copied under this message's lock, which is released before dest's is taken.
  // Holding both could deadlock two threads copying in opposite directions.
  MessageData copy;
  {
    std::lock_guard<std::mutex> lock(mu_);
    copy = data_;
  }
  for (PropTag t : excluded) RemoveProp(copy.props, t);
  std::lock_guard<std::mutex> lock(dest.mu_);
  if (FAILED(hr = dest.Writable())) return hr;
  StoreValues(dest.data_.props, copy.props);
  dest.data_.recipients = std::move(copy.recipients);
  dest.data_.attachments = std::move(copy.attachments);
  // Restarted from zero because the old attachments are gone and the new ones may have lower
  // numbers.
  dest.next_attach_ = 0;
  for (const AttachmentData& a : dest.data_.attachments) dest.next_attach_ = std::max(dest.next_attach_, a.number + 1);
  return S_OK;
}

// Matching by number makes a repeated save replace the earlier version instead of adding a second
// one. The sort matters when attachments are saved out of order, such as 1 before 0.
void Message::StoreAttachment(const AttachmentData& a) {
  std::lock_guard<std::mutex> lock(mu_);
  for (AttachmentData& have : data_.attachments) {
    if (have.number == a.number) {
      have = a;
      return;
    }
  }
  data_.attachments.push_back(a);
  std::sort(data_.attachments.begin(), data_.attachments.end(),
            [](const AttachmentData& x, const AttachmentData& y) { return x.number < y.number; });
}

HRESULT Message::SaveChanges(uint32_t) {
  std::unique_lock<std::mutex> lock(mu_);
  HRESULT hr = Writable();
  if (FAILED(hr)) return hr;
  if (parent_) {
    MessageData copy = data_;
    lock.unlock();
    parent_->StoreEmbedded(copy);
    return S_OK;
  }
  // exists_ serves as must_exist: the first save of a new message may create the file, while later
  // ones fail if it has since been deleted.
  hr = FolderFiles(folder_key_).Save(id_, data_, exists_);
  if (SUCCEEDED(hr)) exists_ = true;
  return hr;
}

HRESULT Message::SubmitMessage(uint32_t) {
  std::lock_guard<std::mutex> lock(mu_);
  HRESULT hr = Writable();
  if (FAILED(hr)) return hr;
  // An embedded message has no folder to submit from, and one already in the submitted folder
  // cannot be submitted again.
  if (parent_ || folder_key_ == kSubmittedFolder) return MAPI_E_NO_SUPPORT;
  const PropValue* das = FindProp(data_.props, PR_DELETE_AFTER_SUBMIT);
  bool delete_after = das != nullptr && das->b();
  // The submitted copy is written first: a failure later leaves a copy too many, never none.
  if (FAILED(hr = FolderFiles(kSubmittedFolder).Save(id_, data_, false))) return hr;
  FolderFiles folder(folder_key_);
  if (delete_after) {
    // The submission stands (the copy is written); an original that cannot be deleted stays behind.
    if (exists_) (void)folder.Delete(id_);
    exists_ = false;
  } else if (SUCCEEDED(folder.Save(id_, data_, exists_))) {
    exists_ = true;
  }
  // From here on SetProps, SaveChanges and a second SubmitMessage on this object fail with
  // MAPI_E_NO_ACCESS.
  writable_ = false;
  return S_OK;
}

Attach::Attach(SessionRef session, std::shared_ptr<Message> parent, AttachmentData data, bool writable)
    : MapiObject(std::move(session)), parent_(std::move(parent)), data_(std::move(data)), writable_(writable) {}

HRESULT Attach::AllProps(PropList& out) {
  std::lock_guard<std::mutex> lock(mu_);
  out.clear();
  out.push_back(PropValue::Long(PR_ATTACH_NUM, data_.number));
  out.push_back(PropValue::Long(PR_OBJECT_TYPE, MAPI_ATTACH));
  out.insert(out.end(), data_.props.begin(), data_.props.end());
  // Only a marker that a message is present; its content is reached through OpenProperty.
  if (data_.embedded) out.push_back(PropValue::Object(PR_ATTACH_DATA_OBJ));
  return S_OK;
}

HRESULT Attach::SetProps(const PropList& values) {
  std::lock_guard<std::mutex> lock(mu_);
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  if (!writable_) return MAPI_E_NO_ACCESS;
  StoreValues(data_.props, values, {PR_ATTACH_NUM, PR_OBJECT_TYPE, PR_ATTACH_DATA_OBJ});
  return S_OK;
}

HRESULT Attach::OpenProperty(PropTag tag, uint32_t flags, std::shared_ptr<Message>& out) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  if (PROP_ID(tag) != PROP_ID(PR_ATTACH_DATA_OBJ)) return MAPI_E_NO_SUPPORT;
  std::lock_guard<std::mutex> lock(mu_);
  bool create = (flags & MAPI_CREATE) != 0;
  // Creating implies write access, so MAPI_CREATE on a read-only attachment is refused before the
  // embedded message is replaced.
  bool modify = create || (flags & MAPI_MODIFY) != 0;
  if (modify && !writable_) return MAPI_E_NO_ACCESS;
  if (create) {
    // Takes effect in this object at once, even if the opened message is never saved.
    data_.embedded = std::make_unique<MessageData>();
  } else if (!data_.embedded) {
    return MAPI_E_NOT_FOUND;
  }
  out = std::make_shared<Message>(session(), shared_from_this(), *data_.embedded, modify);
  return S_OK;
}

// Replaces the embedded message in this object only; the outer message sees it after this
// attachment's SaveChanges.
void Attach::StoreEmbedded(const MessageData& m) {
  std::lock_guard<std::mutex> lock(mu_);
  data_.embedded = std::make_unique<MessageData>(m);
}

HRESULT Attach::SaveChanges(uint32_t) {
  std::unique_lock<std::mutex> lock(mu_);
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  if (!writable_) return MAPI_E_NO_ACCESS;
  // data_ is copied rather than moved, so the attachment can be changed and saved again under the
  // same number.
  AttachmentData copy = data_;
  lock.unlock();
  parent_->StoreAttachment(copy);
  return S_OK;
}

}  // namespace qvnx::mapi
