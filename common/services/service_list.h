#pragma once
// CServiceList: the connector's service providers, read from and written to Services.dat on the
// connector share (\\<server>\QuorvaneEX\Services.dat; format in services_record.h).
//
// The list owns its entries; pointers that callers keep stay valid until the entry is removed, the list
// is emptied (also by every read) or destroyed. Not thread-safe: one list is used on one thread.
// Several programs may use the file at once; its share modes are the only coordination: a reader keeps
// writers out, a writer keeps everybody out, and an open that meets the other side fails with
// ERROR_SHARING_VIOLATION.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/services/service_provider_entry.h"

class CServiceList {
 public:
  static constexpr int16_t kMaxId = 32000;

  // `ownerWindow` is kept for the caller and not used by the list.
  explicit CServiceList(void* ownerWindow = nullptr);
  ~CServiceList();
  CServiceList(const CServiceList&) = delete;
  CServiceList& operator=(const CServiceList&) = delete;

  // Sets the server and the path "\\" + server + "\QuorvaneEX\Services.dat". Reads nothing.
  void SetServer(const std::string& serverName);
  // Sets the file path directly (a network path); the server name is left as it is.
  void SetPath(const std::string& path);
  const std::string& GetServer() const { return m_serverName; }
  const std::string& GetPath() const { return m_filePath; }

  // Empties the list and reads the file. Results: 0 when it was read, also when it is empty; the Win32
  // code of a failed open (2 when the file is missing: no providers saved yet, and the list is empty;
  // 5 access denied, 32 sharing violation, 53 network path not found or refused as a server name, 123
  // a file name that is not plain, ...);
  // ERROR_INVALID_DATA (13) when a record is cut short or a text count is above 1000, in which case the
  // list is left empty. The id counter is 1 afterwards in every case.
  uint32_t ReadServiceFile();

  // Writes every entry with an id above 0 as a version-3 record, replacing the file through a temp file
  // and a rename, so a failure leaves the old file whole. Results: 0; the Win32 code of the failed open
  // or write; ERROR_INVALID_DATA when a text is longer than 999 bytes (nothing is written). The list
  // and the counter stay as they are.
  uint32_t WriteServiceFile();

  // The first id from the counter on (wrapping after 32000 to 1) that no entry uses; the counter then
  // points after it. 0 when every id from 1 to 32000 is in use (the counter is then unchanged).
  int16_t NextFreeId();

  // Appends an entry with the defaults of a new provider (service type "1") and the next free id.
  // nullptr when no id is free (nothing is appended).
  ServiceProviderEntry* AddNewEntry();
  // Appends an entry with the defaults of an entry made for reading (id 0, service type "0").
  ServiceProviderEntry* AddEmptyEntry();

  // The first entry whose name equals `name` byte for byte (case-sensitive), or nullptr.
  ServiceProviderEntry* FindByName(const std::string& name) const;

  // Unlinks and frees `entry` (nothing happens when the list does not hold it). Its id, when above 0
  // and below the counter, becomes the counter, so the next new entry takes it again.
  void RemoveEntry(ServiceProviderEntry* entry);
  // Frees every entry; the counter becomes 1.
  void RemoveAll();

  size_t GetCount() const { return m_entries.size(); }
  bool IsEmpty() const { return m_entries.empty(); }
  // The entry at `index` in file order (index < GetCount()).
  ServiceProviderEntry* GetAt(size_t index) const { return m_entries[index].get(); }

 private:
  std::vector<std::unique_ptr<ServiceProviderEntry>> m_entries;
  std::string m_serverName;
  std::string m_filePath;
  int32_t m_nextId = 1;
  void* m_ownerWindow = nullptr;
};
