// ReportEvent and the choice of sink.

#include <atomic>
#include <ctime>

#include "platform/eventlog/sink_slot.h"

namespace qvnx::eventlog {

namespace {

std::atomic<EventSink*> g_sink{nullptr};

}  // namespace

namespace detail {

EventSink* InstalledSink() { return g_sink.load(); }

}  // namespace detail

void SetSinkForTest(EventSink* sink) { g_sink.store(sink); }

bool ReportEvent(std::string_view source, EventType type, uint16_t category, uint32_t message_id,
                 const std::vector<std::string>& strings) {
  EventRecord record;
  record.time = std::time(nullptr);
  record.source = std::string(source);
  record.type = type;
  record.category = category;
  record.message_id = message_id;
  // The upper 16 bits drop out: message id 0xC0000102 gives event id 0x0102 (258).
  record.event_id = static_cast<uint16_t>(message_id & 0xFFFF);
  record.strings = strings;
  record.text = FormatEventText(message_id, strings);
  // One load serves both the test and the call, so a concurrent SetSinkForTest cannot turn the
  // pointer null in between. The sink is not owned and must outlive this Write.
  if (EventSink* sink = g_sink.load()) {
    sink->Write(record);
    return true;
  }
  return detail::WriteToSystem(record);
}

}  // namespace qvnx::eventlog
