#pragma once
// The sink that events currently go to (internal to the event log layer).

#include "platform/eventlog/eventlog.h"

namespace qvnx::eventlog::detail {

// The installed test sink, or nullptr for the default one.
EventSink* InstalledSink();

// Writes to syslog and the Application.log file. False when neither took the event.
bool WriteToSystem(const EventRecord& record);

}  // namespace qvnx::eventlog::detail
