/*
 * Reads the port names from the local machine's registry, after checking that the connector's
 * computer is this one.
 */
#include "QVNXAdmin/pages/serial_ports.h"

#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/serial/port_names.h"
#include "platform/share/local_server.h"

namespace qvnxadmin {

bool ListSerialPorts(std::string_view computer_name, std::vector<std::string>& ports) {
  // Cleared before the checks, so a failure does not leave the caller with an earlier list.
  ports.clear();
  if (!qvnx::share::IsLocalServer(computer_name)) return false;
  qvnx::registry::RegKey key;
  if (key.Open(qvnx::registry::Hive::kLocalMachine, qvnx::serial::kSerialCommKey) != ERROR_SUCCESS) return false;
  std::vector<std::pair<std::string, qvnx::registry::RegValue>> values;
  if (key.EnumValues(values) != ERROR_SUCCESS) return false;
  for (const auto& [name, value] : values) {
    // Ends the list but not the call: the names gathered so far are returned with true.
    if (value.type != qvnx::registry::REG_SZ && value.type != qvnx::registry::REG_EXPAND_SZ) break;
    ports.push_back(value.data.substr(0, 255));
  }
  return true;
}

}  // namespace qvnxadmin
