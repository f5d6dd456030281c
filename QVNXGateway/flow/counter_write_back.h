#pragma once
// The device counter write-back. A device whose features ask for a counter gets a running number in
// front of its first page; the number lives in field 3 of the DeviceRecord in the device contact's
// extensionData. When the call list queues a page for such a device it reads the counter into a
// CounterWriteBack entry, the page points at the entry's counter and the engine advances it; when the
// queue is empty the dispatcher has every entry written back into its contact (CallList).

#include <cstdint>
#include <string>
#include <string_view>

// One entry of the call list's write-back list.
struct CounterWriteBack {
  std::string DirectoryName;  // distinguishedName of the device contact found
  int32_t Counter = 0;        // advanced by the engines through PageRecord.Counter
  std::string Record;         // the DeviceRecord text as read
};

// The directory side of the write-back: the service's implementation searches and writes the directory
// (counter_directory.h); tests may use another.
class CounterDirectory {
 public:
  virtual ~CounterDirectory() = default;
  // The device record of the object an ambiguous-name search ("anr=") for `name` finds below the
  // default naming context: 1 with its record text and distinguishedName (the last such object when
  // several carry a record), else 0.
  virtual int GetExtensionData(const std::string& name, std::string& record, std::string& distinguishedName) = 0;
  // Stores `record` as the one value of the object's extensionData; failures are traced only.
  virtual void WriteExtensionData(const std::string& distinguishedName, const std::string& record) = 0;
};

// The directory layer's CounterDirectory: the search and the write of the service.
class DirectoryCounterStore : public CounterDirectory {
 public:
  // Searches "anr=" + the name (escaped) below the default naming context, subtree, 1000 rows a page,
  // reading objectClass, extensionData and distinguishedName; every directory failure gives 0. An
  // empty name gives 0 without a search (it would match every object).
  int GetExtensionData(const std::string& name, std::string& record, std::string& distinguishedName) override;
  // PutEx(update) of the one octet-string value, then SetInfo; each failure writes a trace line.
  void WriteExtensionData(const std::string& distinguishedName, const std::string& record) override;
};
