/*
 * Loads provider records from a share path into heap entries, gives ids to new entries and writes
 * the ones with a positive id back. SetServer or SetPath has to come before a read or write, since
 * both work on the stored path. Removal and id search share one counter, which is only a hint
 * where to start: the ids in use are taken from the entries themselves.
 */
#include "common/services/service_list.h"

#include <algorithm>

#include "common/binary/little_endian.h"
#include "common/services/services_record.h"
#include "platform/base/win32_error.h"
#include "platform/share/share_file.h"

CServiceList::CServiceList(void* ownerWindow) : m_ownerWindow(ownerWindow) {}

CServiceList::~CServiceList() { RemoveAll(); }

void CServiceList::SetServer(const std::string& serverName) {
  m_serverName = serverName;
  m_filePath = "\\\\" + serverName + "\\QuorvaneEX\\Services.dat";
}

void CServiceList::SetPath(const std::string& path) { m_filePath = path; }

uint32_t CServiceList::ReadServiceFile() {
  RemoveAll();
  std::string data;
  uint32_t rc = qvnx::share::ReadShareFile(m_filePath, data);
  m_nextId = 1;
  if (rc != ERROR_SUCCESS) return rc;  // ERROR_FILE_NOT_FOUND: no provider saved yet (the list is empty)

  binary::ByteReader in(data);
  uint16_t version = 0;
  // A failed version read is the normal end of the loop and leaves `whole` true. With a single
  // byte left it fails too, and the remaining() check below tells the two apart.
  bool whole = true;
  while (whole && in.ReadU16(version)) whole = DecodeServiceRecord(in, version, *AddEmptyEntry());
  if (!whole || in.remaining() != 0) {  // a record cut short, a count over the limit, a stray last byte
    // An entry is appended before it is decoded, so the last one may be half filled; the good ones
    // before it go as well.
    RemoveAll();
    return ERROR_INVALID_DATA;
  }
  return ERROR_SUCCESS;
}

uint32_t CServiceList::WriteServiceFile() {
  binary::ByteWriter out;
  for (const auto& entry : m_entries) {
    // Skipped before the size check, so an over-long text in an unsaved entry does not block the
    // save.
    if (entry->Id <= 0) continue;
    if (!FitsServiceRecord(*entry)) return ERROR_INVALID_DATA;
    EncodeServiceRecord(*entry, out);
  }
  return qvnx::share::ReplaceShareFile(m_filePath, out.bytes());
}

int16_t CServiceList::NextFreeId() {
  std::vector<bool> used(kMaxId + 1, false);
  for (const auto& entry : m_entries) {
    // Ids come from the file or from callers and may be negative or above 32000; the range test
    // keeps them from indexing outside `used`.
    if (entry->Id >= 1 && entry->Id <= kMaxId) used[entry->Id] = true;
  }
  // After 32000 was given out the counter is 32001, which starts over at 1.
  int32_t candidate = (m_nextId < 1 || m_nextId > kMaxId) ? 1 : m_nextId;
  for (int32_t tried = 0; tried < kMaxId; ++tried) {
    if (!used[candidate]) {
      m_nextId = candidate + 1;
      return static_cast<int16_t>(candidate);
    }
    candidate = candidate == kMaxId ? 1 : candidate + 1;
  }
  return 0;
}

ServiceProviderEntry* CServiceList::AddNewEntry() {
  int16_t id = NextFreeId();
  if (id == 0) return nullptr;
  auto entry = std::make_unique<ServiceProviderEntry>();
  entry->Id = id;
  entry->ServiceType = std::string(1, '1');  // alphanumeric
  m_entries.push_back(std::move(entry));
  return m_entries.back().get();
}

ServiceProviderEntry* CServiceList::AddEmptyEntry() {
  m_entries.push_back(std::make_unique<ServiceProviderEntry>());
  return m_entries.back().get();
}

ServiceProviderEntry* CServiceList::FindByName(const std::string& name) const {
  for (const auto& entry : m_entries) {
    if (entry->Name == name) return entry.get();
  }
  return nullptr;
}

void CServiceList::RemoveEntry(ServiceProviderEntry* entry) {
  auto it = std::find_if(m_entries.begin(), m_entries.end(),
                         [entry](const auto& held) { return held.get() == entry; });
  if (it == m_entries.end()) return;
  // Copied first, because the erase frees the entry. With ids 1 to 10 and counter 11, removing id
  // 4 sets the counter to 4; the next ids are then 4 and 11.
  int16_t id = entry->Id;
  m_entries.erase(it);
  if (id > 0 && id < m_nextId) m_nextId = id;
}

void CServiceList::RemoveAll() {
  m_entries.clear();
  m_nextId = 1;
}
