/*
 * Finds the address type by parsing the routing list values in order, so that a later type
 * replaces an earlier one.
 */
#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/config/connector_object.h"
#include "common/config/address_space_entry.h"

std::string AddressTypeFromRoutingList(const std::vector<std::string>& values) {
  std::string type = kDefaultAddressType;
  for (const std::string& value : values) {
    config::AddressSpaceEntry entry = config::ParseAddressSpaceEntry(value);
    if (!entry.type.empty()) type = std::move(entry.type);
  }
  return type;
}
