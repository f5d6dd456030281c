#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/config/connector_object.h"

std::string AddressTypeFromRoutingList(const std::vector<std::string>& values) {
  std::string type = kDefaultAddressType;
  for (std::string_view entry : values) {
    if (entry.size() >= 7 && entry.starts_with("Local:")) entry.remove_prefix(6);
    size_t colon = entry.find(':');
    if (colon != std::string_view::npos && colon > 0) type.assign(entry.substr(0, colon));
  }
  return type;
}
