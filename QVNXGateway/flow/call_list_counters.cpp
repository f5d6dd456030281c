// CallList: the device counter write-back.

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/flow/call_list.h"
#include "common/device/device_record.h"

namespace {

void Trace(const std::string& text) { TraceEvent(kTraceCallList, text); }

}  // namespace

int CallList::GetExtensionData(const std::string& name, std::string& record, std::string& distinguishedName) {
  if (m_directory == nullptr) return 0;
  return m_directory->GetExtensionData(name, record, distinguishedName);
}

std::unique_ptr<CounterWriteBack> CallList::ReadDirectoryCounter(const std::string& name) {
  // An empty name would match every object of the directory: such a page goes out without a counter.
  if (name.empty()) return nullptr;
  auto entry = std::make_unique<CounterWriteBack>();
  if (GetExtensionData(name, entry->Record, entry->DirectoryName) == 0) return nullptr;
  if (device::GetDeviceRecordCounter(entry->Record, entry->Counter) == 0) return nullptr;
  Trace("Got counter: " + std::to_string(entry->Counter));
  return entry;
}

int CallList::SetDeviceRecordCounter(std::string& record, int32_t counter) {
  return device::SetDeviceRecordCounter(record, counter);
}

void CallList::WriteExtensionData(const std::string& distinguishedName, const std::string& record) {
  if (m_directory != nullptr) m_directory->WriteExtensionData(distinguishedName, record);
}

int CallList::WriteBackEntry(CounterWriteBack& entry) {
  // The record holds PINs and access entries: only the counter and the object are traced.
  if (SetDeviceRecordCounter(entry.Record, entry.Counter) == 0) {
    Trace("Counter of " + entry.DirectoryName + " not written back: the record has no counter field.");
    return 0;
  }
  Trace("Writing counter " + std::to_string(entry.Counter) + " back to " + entry.DirectoryName + ".");
  WriteExtensionData(entry.DirectoryName, entry.Record);
  return 1;
}

void CallList::WriteBackCounters() {
  std::vector<std::unique_ptr<CounterWriteBack>> entries;
  if (!Lock()) return;  // tried again in the dispatcher's next pass
  // Pages of queued calls point at the entries' counters: nothing is written while any call is queued.
  if (m_calls.empty()) entries.swap(m_writeBack);
  Unlock();
  if (entries.empty()) return;
  Trace("Resetting DN List");
  for (auto& entry : entries) WriteBackEntry(*entry);
}

size_t CallList::GetWriteBackCount() {
  if (!Lock()) return 0;
  size_t n = m_writeBack.size();
  Unlock();
  return n;
}
