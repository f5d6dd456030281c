/*
 * Turns a port name into a device path by trying the registry's map first and the numbered
 * standard devices second. An administrator's entry can thus redirect even COM1, and an absent or
 * unreadable key simply leads to the fallback.
 */
#include "platform/serial/port_names.h"

#include <utility>
#include <vector>

#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/serial/serial_port.h"

namespace qvnx::serial {

namespace {

bool LookUpRegistry(std::string_view port_name, std::string& device_path) {
  registry::RegKey key;
  if (key.Open(registry::Hive::kLocalMachine, kSerialCommKey) != ERROR_SUCCESS) return false;
  std::vector<std::pair<std::string, registry::RegValue>> values;
  if (key.EnumValues(values) != ERROR_SUCCESS) return false;
  for (const auto& [name, value] : values) {
    // The value's name is the result, so an unnamed value has no path to offer.
    if (value.type != registry::REG_SZ || name.empty()) continue;
    if (base::EqualsNoCase(value.data, port_name)) {
      device_path = name;
      return true;
    }
  }
  return false;
}

// "COMn", n in 1..256 without a leading zero: the n-th standard serial device.
bool DefaultComDevice(std::string_view port_name, std::string& device_path) {
  // Three letters and one to three digits. This guarantees that digits[0] exists and keeps n at
  // 999 or less, so it cannot overflow.
  if (port_name.size() < 4 || port_name.size() > 6 || !base::EqualsNoCase(port_name.substr(0, 3), "COM")) {
    return false;
  }
  std::string_view digits = port_name.substr(3);
  if (digits[0] == '0') return false;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 256) return false;
  // Ports count from 1 and devices from 0: COM1 gives /dev/ttyS0, COM256 gives /dev/ttyS255.
  device_path = "/dev/ttyS" + std::to_string(n - 1);
  return true;
}

}  // namespace

uint32_t ResolvePortDevice(std::string_view port_name, std::string& device_path) {
  if (LookUpRegistry(port_name, device_path) || DefaultComDevice(port_name, device_path)) {
    return ERROR_SUCCESS;
  }
  return kErrorDeviceNotExist;
}

}  // namespace qvnx::serial
