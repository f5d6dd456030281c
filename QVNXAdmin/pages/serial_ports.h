#pragma once
// The serial ports of the connector's computer, as the "Modem Configuration" dialog offers them: the
// port names (the data of the values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, platform/serial/port_names.h).
// Only this machine's registry can be read: for another computer the ports are unknown.

#include <string>
#include <string_view>
#include <vector>

namespace qvnxadmin {

// The port names in value order, each at most 255 bytes, up to the first value that is not a text.
// False when the computer is not this machine or the key cannot be opened.
bool ListSerialPorts(std::string_view computer_name, std::vector<std::string>& ports);

}  // namespace qvnxadmin
