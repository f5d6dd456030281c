// MemoryEventSink: keeps events for tests; installed while it lives.

#include <mutex>

#include "platform/eventlog/sink_slot.h"

namespace qvnx::eventlog {

struct MemoryEventSink::State {
  mutable std::mutex mutex;
  std::vector<EventRecord> records;  // guarded by mutex
  EventSink* previous = nullptr;
};

MemoryEventSink::MemoryEventSink() : state_(new State) {
  state_->previous = detail::InstalledSink();
  SetSinkForTest(this);
}

MemoryEventSink::~MemoryEventSink() {
  // Sinks nest: the one that was installed before comes back.
  if (detail::InstalledSink() == this) SetSinkForTest(state_->previous);
  delete state_;
}

void MemoryEventSink::Write(const EventRecord& record) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->records.push_back(record);
}

std::vector<EventRecord> MemoryEventSink::Records() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->records;
}

std::vector<EventRecord> MemoryEventSink::WithId(uint16_t event_id) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<EventRecord> out;
  for (const auto& r : state_->records) {
    if (r.event_id == event_id) out.push_back(r);
  }
  return out;
}

void MemoryEventSink::Clear() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->records.clear();
}

}  // namespace qvnx::eventlog
