#pragma once
// The diagnostic trace of the device snap-ins: while the trace flag is set (the user held a Shift key
// when the command or the sheet started), each line becomes one information event, id 1000, category
// 0, under the library's event source ("QVNXRecipMgmt", "QVNXRecipData"), with the line as its only
// insertion string. With the flag clear nothing is written.

#include <string>

namespace devicepage {

inline constexpr unsigned kTraceEventId = 1000;

void Trace(const char* event_source, int trace_flag, const std::string& line);

// 1 when either Shift key is held down now (as the console saw it), else 0.
int ShiftTraceFlag();

}  // namespace devicepage
