#pragma once
// The settings a connector node keeps while the console shows it: the configuration lines (the
// ConnectorConfig of common/config, read and written only by that codec), the address space of the
// connector object's routingList, and the attributes that are only shown. The property pages edit
// these members in place; the node writes them all back on every property change.

#include <cstdint>
#include <string>
#include <vector>

#include "common/config/connector_config.h"

namespace qvnxadmin {

// The address space: one routingList value per address, "[Local:]type:address;cost".
struct AddressSpace {
  std::string AddressType;
  std::vector<std::string> Addresses{"*"};
  std::vector<int32_t> Costs{1};
  int32_t Scope = 0;  // 0 the entire organization, 1 the routing group only ("Local:")
};

struct GatewayConfig {
  config::ConnectorConfig Config;  // the lines of the ConnectorConfig text
  AddressSpace Space;
  std::string DisplayName = "Quorvane/ex Text Messaging Connector (Unknown)";
  std::string ModifyTime = "Unknown";
  std::string ComputerName;
  std::string LegacyExchangeDN;
};

}  // namespace qvnxadmin
