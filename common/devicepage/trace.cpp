#include "common/devicepage/trace.h"

#include "platform/console/runtime/console_runtime.h"
#include "platform/eventlog/eventlog.h"

namespace devicepage {

namespace {

const qvnx::eventlog::MessageText kTraceMessages[] = {{kTraceEventId, "%1"}};

}  // namespace

void Trace(const char* event_source, int trace_flag, const std::string& line) {
  if (!trace_flag) return;
  static const bool registered = [] {
    qvnx::eventlog::RegisterMessageTable(kTraceMessages);
    return true;
  }();
  (void)registered;
  // A trace line that cannot be written is lost; the page goes on.
  (void)qvnx::eventlog::ReportEvent(event_source, qvnx::eventlog::kInformation, 0, kTraceEventId, {line});
}

int ShiftTraceFlag() { return GetKeyState(VK_LSHIFT) < 0 || GetKeyState(VK_RSHIFT) < 0 ? 1 : 0; }

}  // namespace devicepage
