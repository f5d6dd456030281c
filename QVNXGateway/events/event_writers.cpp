/*
 * Writes the service's error, information and trace events and keeps the source name and debug
 * mask they depend on. The writers all end in WriteEvent, which takes the source name afresh for
 * each event. The name is guarded by a mutex and the mask is an atomic value, both in the shared
 * process state. ReadDebugMask looks under the current source name, so a name change affects the
 * mask only once it is called again.
 */
#include "QVNXGateway/events/event_writers.h"

#include <mutex>
#include <vector>

#include "QVNXGateway/events/message_table.h"
#include "QVNXGateway/process/process_state.h"
#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/eventlog/eventlog.h"
#include "platform/registry/registry.h"
#include "platform/service/service_control.h"

namespace {

using qvnx::eventlog::EventType;

// The source name and the debug mask.
EventWriterState& State() { return Process().events; }

void WriteEvent(EventType type, uint32_t message_id, std::vector<std::string> strings) {
  RegisterGatewayMessageTable();
  // An event that cannot be written anywhere has no other place to go: the caller goes on.
  (void)qvnx::eventlog::ReportEvent(GetEventSourceName(), type, 0, message_id, strings);
}

// The insertion strings of a writer call: none, the first, or both.
std::vector<std::string> Inserts(const char* first, const char* second) {
  std::vector<std::string> out;
  // Stopping here keeps a lone second text from sliding into the %1 place.
  if (first == nullptr) return out;
  out.emplace_back(first);
  if (second != nullptr) out.emplace_back(second);
  return out;
}

}  // namespace

void SetEventSourceName(std::string_view name) {
  EventWriterState& s = State();
  std::lock_guard<std::mutex> lock(s.source_lock);
  s.source = std::string(name);
}

std::string GetEventSourceName() {
  EventWriterState& s = State();
  // The copy is made under the lock, so a caller's string is unaffected by a later name change.
  std::lock_guard<std::mutex> lock(s.source_lock);
  return s.source;
}

void ReportErrorEvent(uint32_t message_id, const char* first, const char* second) {
  WriteEvent(qvnx::eventlog::kError, message_id, Inserts(first, second));
}

void ReportInfoEvent(uint32_t message_id, const char* first, const char* second) {
  WriteEvent(qvnx::eventlog::kInformation, message_id, Inserts(first, second));
}

// Category 0 needs its own test because 0 shares no bit with any mask. With mask 0x200, category
// 512 passes and category 4 does not.
bool IsTraceOn(uint32_t category) { return category == 0 || (category & State().debug_mask.load()) != 0; }

void TraceEvent(uint32_t category, std::string_view text) {
  if (!IsTraceOn(category)) return;
  WriteEvent(qvnx::eventlog::kAuditSuccess, kEventText, {std::string(text)});
}

uint32_t ReadDebugMask() {
  const std::string path = qvnx::service::ServiceKeyPath(GetEventSourceName(), "Parameters");
  qvnx::registry::RegKey key;
  // The value is read into a local, so a failed read returns the mask in force and not 0.
  uint32_t mask = 0;
  if (key.Open(qvnx::registry::Hive::kLocalMachine, path) != ERROR_SUCCESS ||
      key.QueryDword("Debug", mask) != ERROR_SUCCESS) {
    return State().debug_mask.load();
  }
  State().debug_mask.store(mask);
  if (mask != 0) {
    // The notice is an information event and so passes whatever bits are set; a mask of 0x200 is
    // shown as "200".
    std::string notice = "Setting debug level to " + qvnx::base::HexLower(mask);
    ReportInfoEvent(kEventText, notice.c_str());
  }
  return mask;
}

uint32_t GetDebugMask() { return State().debug_mask.load(); }

void SetDebugMask(uint32_t mask) { State().debug_mask.store(mask); }
