#pragma once
// The service's event writers, its event source name and its debug mask.
//
// Every event goes out under the current event source name ("QuorvaneEX" from program start; the
// connector logon switches it to "QuorvaneSV" in standalone mode) with a text from the program's message
// table (message_table.h). Nothing stays open between events; a writer never fails its caller (an event
// that cannot be written is dropped). All functions may be called from any thread; the source name and
// the mask are meant to be set during start-up, before the worker threads run. Both live in the
// process-wide state (section `events` of process/process_state.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "QVNXGateway/events/message_ids.h"
#include "QVNXGateway/events/trace_categories.h"

// Event source name: the service name the events are written under.
void SetEventSourceName(std::string_view name);
std::string GetEventSourceName();

// Writes an event of type error (ReportErrorEvent) or information (ReportInfoEvent), category 0, with
// the message identifier `message_id` (severity bits included, e.g. 0xC00003E9) and the insertion
// strings given: none, `first`, or `first` and `second` (nullptr = none). A second text without a first
// is not written: the event then has no insertion strings.
void ReportErrorEvent(uint32_t message_id, const char* first = nullptr, const char* second = nullptr);
void ReportInfoEvent(uint32_t message_id, const char* first = nullptr, const char* second = nullptr);

// When `category` is 0 or shares a bit with the debug mask, writes event 1001 (kEventText) with `text`
// as its one insertion string, type audit success, category 0; otherwise nothing. A class that tests
// its own copy of the mask (the TAP engine) passes category 0 once its test passed.
void TraceEvent(uint32_t category, std::string_view text);

// True when TraceEvent would write a trace of `category` (to skip building costly texts).
bool IsTraceOn(uint32_t category);

// Reads the 32-bit value "Debug" of SYSTEM\CurrentControlSet\Services\<event source name>\Parameters
// into the debug mask; a missing key or value (or one of another type) leaves the mask as it was. A
// nonzero mask is announced with the information event 1001 "Setting debug level to <hex>". Returns
// the mask.
uint32_t ReadDebugMask();

// The debug mask (0 at program start).
uint32_t GetDebugMask();
void SetDebugMask(uint32_t mask);
