#pragma once
// One value of a connector's address space (its routingList attribute): "[Local:]TYPE:address;cost".
// "Local:" limits the entry to the connector's routing group; TYPE is the address type of the devices
// (up to the first ":"), the address pattern runs to the next ";" and the cost follows it. The setup
// library, the administration snap-in and the service all read and write the values through here.

#include <optional>
#include <string>
#include <string_view>

namespace config {

struct AddressSpaceEntry {
  bool local = false;
  std::string type;
  // The address pattern and the cost as written; without a ";" after the type there is neither.
  std::optional<std::string> address;
  std::string cost;
};

// The parts of a value. A value that names no address type (no ":" after at least one character) gives
// an empty type and neither address nor cost.
AddressSpaceEntry ParseAddressSpaceEntry(std::string_view value);

// The value of an entry: "Local:" when `local`, then "TYPE:address;cost".
std::string FormatAddressSpaceEntry(bool local, std::string_view type, std::string_view address,
                                    std::string_view cost);

}  // namespace config
