#pragma once
// The pieces of the uninstall that tests reach directly.

#include <string>

namespace gwinstall {

// The connector's address type from the saved address list of its object (LoadGatewaySettings):
// the last entry, as the connector service takes it, without a leading "Local:", up to its ":".
// False (and `type` untouched) when there is none.
bool GetGatewayAddressType(const std::string& organization, const std::string& admin_group,
                           const std::string& routing_group, const std::string& name, std::string& type);

// Deletes every device contact (a contact with extensionName "QVNX") below the root domain whose
// targetAddress begins with `address_type` + ":" (exact case); users and other objects stay.
void DeleteDeviceContacts(const std::string& address_type);

}  // namespace gwinstall
