/*
 * Presents the gateway's message files as MAPI stores, folders and contents tables. Entry
 * identifiers carry a kind, a folder key and a message id; opening parses them, checks the folder
 * and then builds a Folder, or loads the file into a Message. File work goes through FolderFiles,
 * so folder objects hold only their key. The store adds new-mail watches, kept by connection
 * number under its mutex.
 */
#include "platform/mapi/store.h"

#include <algorithm>

#include "platform/mapi/entry_ids.h"
#include "platform/mapi/prop_tags.h"

namespace qvnx::mapi {

namespace {

EntryId FolderEntryId(std::string_view key) { return MakeStoreEntryId({StoreObjectKind::kFolder, std::string(key), {}}); }

// Tags a contents row can answer without reading the message file.
bool AllComputed(const std::vector<PropTag>& tags) {
  return std::all_of(tags.begin(), tags.end(), [](PropTag t) {
    return PROP_ID(t) == PROP_ID(PR_ENTRYID) || PROP_ID(t) == PROP_ID(PR_OBJECT_TYPE);
  });
}

// Feeds a contents table: Keys lists message ids, and Row builds one row per id on request, so a
// message can vanish between the two calls. The root folder has an empty key and lists nothing.
class ContentsSource final : public TableSource {
 public:
  explicit ContentsSource(std::string key) : key_(std::move(key)), files_(key_) {}

  HRESULT Keys(std::vector<std::string>& keys) override {
    if (key_.empty()) {
      keys.clear();
      return S_OK;
    }
    return files_.List(keys);
  }

  HRESULT Row(const std::string& id, const std::vector<PropTag>* needed, PropList& row) override {
    row.clear();
    row.push_back(PropValue::Binary(PR_ENTRYID, MakeStoreEntryId({StoreObjectKind::kMessage, key_, id})));
    row.push_back(PropValue::Long(PR_OBJECT_TYPE, MAPI_MESSAGE));
    // Saves loading the file when just these two columns are wanted, but still reports a message
    // that has gone. A null list means the file is loaded.
    if (needed != nullptr && AllComputed(*needed)) return files_.Exists(id) ? S_OK : MAPI_E_NOT_FOUND;
    MessageData m;
    HRESULT hr = files_.Load(id, m);
    // Listed, so that it can be opened and dealt with.
    if (hr == MAPI_E_CORRUPT_DATA || hr == E_FAIL) return S_OK;
    if (FAILED(hr)) return hr;
    // The computed columns stay in front, so FindProp returns them even if the file holds the same
    // properties.
    row.insert(row.end(), m.props.begin(), m.props.end());
    return S_OK;
  }

 private:
  // Must stay declared before files_, which is initialised from it after the constructor argument
  // has been moved away.
  std::string key_;
  FolderFiles files_;
};

}  // namespace

EntryId GatewayStoreEntryId() { return MakeStoreEntryId({StoreObjectKind::kStore, {}, {}}); }

// A null session skips the end-of-session check. The outputs are set only on success, and a
// message is loaded completely before its object is created, so an unreadable file fails here and
// not at first use.
HRESULT OpenStoreEntry(const SessionRef& session, const EntryId& id, uint32_t flags, uint32_t& object_type,
                       std::shared_ptr<MapiObject>& out) {
  if (session && session->Ended()) return MAPI_E_END_OF_SESSION;
  StoreObjectId sid;
  if (id.empty()) {
    sid.kind = StoreObjectKind::kFolder;  // the root folder
  } else if (!ParseStoreEntryId(id, sid) || sid.kind == StoreObjectKind::kStore) {
    return MAPI_E_UNKNOWN_ENTRYID;
  }
  // The key must come back from the lookup exactly as written in the identifier; an unknown key or
  // a different spelling counts as not found. The root's empty key skips this.
  if (!sid.folder.empty() && FindFolderKey(sid.folder) != sid.folder) return MAPI_E_NOT_FOUND;
  if (sid.kind == StoreObjectKind::kFolder) {
    object_type = MAPI_FOLDER;
    out = std::make_shared<Folder>(session, sid.folder);
    return S_OK;
  }
  MessageData data;
  HRESULT hr = FolderFiles(sid.folder).Load(sid.message, data);
  if (FAILED(hr)) return hr;
  object_type = MAPI_MESSAGE;
  out = std::make_shared<Message>(session, sid.folder, sid.message, std::move(data), true, (flags & MAPI_MODIFY) != 0);
  return S_OK;
}

Folder::Folder(SessionRef session, std::string key) : MapiObject(std::move(session)), key_(std::move(key)) {}

HRESULT Folder::AllProps(PropList& out) {
  out.clear();
  out.push_back(PropValue::Binary(PR_ENTRYID, FolderEntryId(key_)));
  out.push_back(PropValue::Long(PR_OBJECT_TYPE, MAPI_FOLDER));
  out.push_back(PropValue::String(PR_DISPLAY_NAME, key_.empty() ? std::string("Root") : key_));
  std::vector<std::string> ids;
  // The count is left out for the root and when listing fails, so the other properties can still
  // be read.
  if (!key_.empty() && SUCCEEDED(FolderFiles(key_).List(ids)))
    out.push_back(PropValue::Long(PR_CONTENT_COUNT, static_cast<int32_t>(ids.size())));
  return S_OK;
}

HRESULT Folder::GetContentsTable(uint32_t, std::shared_ptr<Table>& out) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  out = std::make_shared<Table>(std::make_unique<ContentsSource>(key_));
  return S_OK;
}

HRESULT Folder::CreateMessage(uint32_t, std::shared_ptr<Message>& out) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  if (key_.empty()) return MAPI_E_NO_SUPPORT;
  // Nothing is written to the folder here; the id is chosen now, and the message starts with empty
  // data and is writable.
  out = std::make_shared<Message>(session(), key_, FolderFiles::NewMessageId(), MessageData{}, false, true);
  return S_OK;
}

// Foreign or missing messages are skipped, while any other failure stops the loop, leaving earlier
// deletions done. With three ids of which the second is gone, the first and third are deleted and
// the result is MAPI_W_PARTIAL_COMPLETION, which passes SUCCEEDED().
HRESULT Folder::DeleteMessages(const std::vector<EntryId>& ids, uint32_t) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  if (key_.empty()) return MAPI_E_NO_SUPPORT;
  FolderFiles files(key_);
  bool partial = false;
  for (const EntryId& id : ids) {
    StoreObjectId sid;
    if (!ParseStoreEntryId(id, sid) || sid.kind != StoreObjectKind::kMessage || sid.folder != key_) {
      partial = true;
      continue;
    }
    HRESULT one = files.Delete(sid.message);
    if (one == MAPI_E_NOT_FOUND) partial = true;
    else if (FAILED(one)) return one;
  }
  return partial ? MAPI_W_PARTIAL_COMPLETION : S_OK;
}

HRESULT Folder::EmptyFolder(uint32_t) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  // The root holds no messages of its own, so emptying it succeeds without touching the gateway's
  // folders.
  return key_.empty() ? S_OK : FolderFiles(key_).DeleteAll();
}

HRESULT Folder::SetAsideMessage(const EntryId& id) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  StoreObjectId sid;
  if (key_.empty() || !ParseStoreEntryId(id, sid) || sid.kind != StoreObjectKind::kMessage || sid.folder != key_) {
    return MAPI_E_NOT_FOUND;
  }
  return FolderFiles(key_).SetAside(sid.message);
}

HRESULT Folder::OpenEntry(const EntryId& id, uint32_t flags, uint32_t& object_type,
                          std::shared_ptr<MapiObject>& out) {
  return OpenStoreEntry(session(), id, flags, object_type, out);
}

MsgStore::MsgStore(SessionRef session) : MapiObject(std::move(session)) {}

MsgStore::~MsgStore() {
  std::lock_guard<std::mutex> lock(mu_);
  watches_.clear();
}

HRESULT MsgStore::AllProps(PropList& out) {
  out.clear();
  out.push_back(PropValue::Binary(PR_ENTRYID, GatewayStoreEntryId()));
  out.push_back(PropValue::Long(PR_OBJECT_TYPE, MAPI_STORE));
  out.push_back(PropValue::String(PR_DISPLAY_NAME, "Gateway Message Store"));
  out.push_back(PropValue::Binary(PR_GW_MTSIN_ENTRYID, FolderEntryId(kMtsInFolder)));
  out.push_back(PropValue::Binary(PR_GW_MTSOUT_ENTRYID, FolderEntryId(kMtsOutFolder)));
  return S_OK;
}

HRESULT MsgStore::OpenEntry(const EntryId& id, uint32_t flags, uint32_t& object_type,
                            std::shared_ptr<MapiObject>& out) {
  return OpenStoreEntry(session(), id, flags, object_type, out);
}

HRESULT MsgStore::Advise(const EntryId& id, uint32_t event_mask, std::shared_ptr<AdviseSink> sink,
                         uint32_t& connection) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  // The mask must be exactly fnevNewMail; combining it with another event is refused too.
  if (event_mask != fnevNewMail || !sink) return MAPI_E_NO_SUPPORT;
  StoreObjectId sid;
  if (!ParseStoreEntryId(id, sid) || sid.kind != StoreObjectKind::kFolder || FindFolderKey(sid.folder).empty())
    return MAPI_E_NOT_FOUND;
  std::unique_ptr<NewMailWatch> watch;
  // Started before the lock is taken, so a slow start does not hold up other connections, and a
  // failed one uses up no connection number.
  if (FAILED(hr = NewMailWatch::Start(sid.folder, std::move(sink), watch))) return hr;
  std::lock_guard<std::mutex> lock(mu_);
  // Numbers count up from 1 and are not handed back by Unadvise, so an old number does not reach a
  // newer watch.
  connection = next_connection_++;
  watches_[connection] = std::move(watch);
  return S_OK;
}

HRESULT MsgStore::Unadvise(uint32_t connection) {
  // Declared outside the locked block so that it outlives the lock. Destroying a watch waits for
  // its thread, and doing that under mu_ would block other Advise and Unadvise calls meanwhile.
  std::unique_ptr<NewMailWatch> watch;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = watches_.find(connection);
    if (it == watches_.end()) return MAPI_E_NOT_FOUND;
    watch = std::move(it->second);
    watches_.erase(it);
  }
  return S_OK;  // the watch stops here, outside the lock
}

}  // namespace qvnx::mapi
