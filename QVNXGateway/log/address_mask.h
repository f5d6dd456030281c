#pragma once
// Recipient names and addresses that may carry a device address, in the form the log files and work
// files show: the device address masked with device::MaskDeviceAddress (secrets written empty).

#include <string>
#include <string_view>

namespace logtext {

// A text that begins "A/", "T/" or "N/" (a raw device address), or an address "<type>:" followed by
// such a text, has that device address masked; any other text comes back unchanged.
std::string MaskAddressText(std::string_view text);

}  // namespace logtext
