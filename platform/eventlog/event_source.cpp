// Event source registration in the registry, as the Windows event log keeps it.

#include "platform/base/win32_error.h"
#include "platform/eventlog/eventlog.h"
#include "platform/registry/registry.h"

namespace qvnx::eventlog {

namespace {

bool ValidSource(std::string_view source) {
  // A backslash would split the name into further key levels. An empty name would leave the path
  // at the Application key itself, and RemoveEventSource would then delete the keys of all sources
  // below it.
  return !source.empty() && source.size() <= 255 && source.find('\\') == std::string_view::npos;
}

}  // namespace

std::string EventSourceKeyPath(std::string_view source) {
  return "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + std::string(source);
}

uint32_t RegisterEventSource(std::string_view source, std::string_view message_file, uint32_t types_supported) {
  if (!ValidSource(source)) return ERROR_INVALID_PARAMETER;
  registry::RegKey key;
  uint32_t err = key.Create(registry::Hive::kLocalMachine, EventSourceKeyPath(source));
  // Each step runs only if the one before succeeded, so the first error is returned. A key created
  // before a failed value write stays in place.
  if (err == ERROR_SUCCESS) err = key.SetString("EventMessageFile", message_file, registry::REG_EXPAND_SZ);
  if (err == ERROR_SUCCESS) err = key.SetDword("TypesSupported", types_supported);
  return err;
}

uint32_t RemoveEventSource(std::string_view source) {
  if (!ValidSource(source)) return ERROR_INVALID_PARAMETER;
  return registry::DeleteTree(registry::Hive::kLocalMachine, EventSourceKeyPath(source));
}

}  // namespace qvnx::eventlog
