#pragma once
// The texts of a connector object that the node reads and writes besides the ConnectorConfig: the
// address space values of routingList and the shown modification time.

#include <string>
#include <vector>

#include "QVNXAdmin/gateway_config.h"

namespace qvnxadmin {

// The address space of routingList values ("[Local:]type:address;cost", in the attribute's order). A
// value without ":" after its type, or without ";", gives no address; without any address the space is
// one "*" of cost 1 and no type. An empty address reads as "*", a missing cost as 1.
AddressSpace ParseAddressSpace(const std::vector<std::string>& values);

// The routingList values of an address space, pair by pair while both lists have an element.
std::vector<std::string> BuildAddressSpace(const AddressSpace& space);

// A generalized time ("YYYYMMDDHHMMSS[.f]Z") as the local short date and short time ("12/17/2026 1:05 PM");
// "Unknown" when the text is no such time.
std::string FormatModifyTime(const std::string& generalized_time);

}  // namespace qvnxadmin
