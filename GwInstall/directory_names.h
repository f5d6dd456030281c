#pragma once
// The directory names of the setup library, built from the organisation's names and the root domain
// name. Each name given by the installer or read from the directory is escaped as a DN value, so a
// name with "," or "+" stays one name.

#include <string>

namespace gwinstall {

struct ExchangeNames {
  std::string root;  // the root domain name ("DC=quorvane,DC=test")
  std::string organization;
  std::string admin_group;
  std::string routing_group;
  std::string server;
};

// ",CN=Microsoft Exchange,CN=Services,CN=Configuration," + root.
std::string ExchangeSuffix(const std::string& root);

std::string OrganizationSearchPath(const std::string& root);
std::string AdminGroupSearchPath(const std::string& root, const std::string& organization);
std::string RoutingGroupSearchPath(const std::string& root, const std::string& organization,
                                   const std::string& admin_group);

// "QuorvaneEX" + server.
std::string ConnectorObjectName(const std::string& server);
std::string ConnectionsContainerPath(const ExchangeNames& n);
std::string GatewayObjectPath(const ExchangeNames& n, const std::string& name);
// The gateway object's DN below the configuration container, without the root ("CN=...,CN=Configuration").
std::string GatewayObjectRdns(const ExchangeNames& n, const std::string& name);
std::string MessageTransferAgentName(const ExchangeNames& n);
std::string InformationStorePath(const ExchangeNames& n);
std::string StorageGroupPath(const ExchangeNames& n, const std::string& storage_group);
std::string PrivateStoreName(const ExchangeNames& n, const std::string& storage_group, const std::string& store);
std::string DefaultStoreName(const ExchangeNames& n);
std::string LegacyConnectorName(const ExchangeNames& n, const std::string& name);

// The address templates of a locale ("409") and one template.
std::string TemplateContainerPath(const std::string& root, const std::string& organization, const std::string& locale);
std::string AddressTemplatePath(const std::string& root, const std::string& organization, const std::string& locale,
                                const std::string& address_type);

// "CN=" + the escaped value.
std::string CnRdn(const std::string& value);

// An address type an installation may use: one or more ASCII letters, digits, "-" and "_". It goes
// unchanged into the address space entries ("TYPE:address;cost", read back by splitting at ":" and
// ";"), the template directory below the share "address" and the device contacts' addresses, so no
// separator, wildcard, path character or blank may be in it.
bool IsValidAddressType(const std::string& type);

// The search filter of the device contacts of `address_type`: contacts the device tools made
// (extensionName "QVNX") whose targetAddress begins with the type; users and other objects are not found.
std::string DeviceContactsFilter(const std::string& address_type);

}  // namespace gwinstall
