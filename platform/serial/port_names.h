#pragma once
// Port names ("COM1") and the device paths behind them.
//
// The registry key HKLM\HARDWARE\DEVICEMAP\SERIALCOMM maps device paths to port names, laid out as on
// Windows: each value's name is a device path and its data (REG_SZ) the port name, e.g.
//   qvnx-reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v /dev/ttyUSB0 /d COM3 /f
// The same key is what the administration tools list as the machine's serial ports.
//
// A port name is looked up in that key first (the whole name, without regard to case; the first value
// whose data matches wins). A name that is not there and reads "COMn" (n from 1 to 256, no leading zero,
// "COM" in any case) defaults to /dev/ttyS<n-1>. Any other name does not exist.

#include <cstdint>
#include <string>
#include <string_view>

namespace qvnx::serial {

inline constexpr std::string_view kSerialCommKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

// ERROR_SUCCESS with the device path, or kErrorDeviceNotExist (serial_port.h).
[[nodiscard]] uint32_t ResolvePortDevice(std::string_view port_name, std::string& device_path);

}  // namespace qvnx::serial
