#include "GwInstall/directory_names.h"

#include "common/config/product_names.h"
#include "platform/directory/directory.h"
#include "platform/directory/dn.h"

namespace gwinstall {

namespace {

// Escaping happens here, once, so callers pass plain names. A value that was already escaped would
// be escaped twice.
std::string Cn(const std::string& value) { return "CN=" + qvnx::directory::EscapeDnValue(value); }

// ",CN=Administrative Groups,CN=" + org + Exchange suffix.
std::string AdminGroupsOf(const std::string& root, const std::string& organization) {
  // The leading comma lets callers append this directly to a preceding part.
  return ",CN=Administrative Groups," + Cn(organization) + ExchangeSuffix(root);
}

// "CN=" + server + ",CN=Servers,CN=" + admin group + ... (the server's entry).
std::string ServerDn(const ExchangeNames& n) {
  // The order runs from the server outward to the root, as a distinguished name requires.
  // routing_group plays no part in it.
  return Cn(n.server) + ",CN=Servers," + Cn(n.admin_group) + AdminGroupsOf(n.root, n.organization);
}

std::string ConnectionsDn(const ExchangeNames& n) {
  return "CN=Connections," + Cn(n.routing_group) + ",CN=Routing Groups," + Cn(n.admin_group) +
         AdminGroupsOf(n.root, n.organization);
}

}  // namespace

std::string CnRdn(const std::string& value) { return Cn(value); }

// For type "PAGE" the last term is (targetAddress=PAGE:*). The colon keeps "PAGER:5" from
// matching, and the star is added after the escaping so that it stays a wildcard.
std::string DeviceContactsFilter(const std::string& address_type) {
  return "(&(objectClass=contact)(extensionName=QVNX)(targetAddress=" +
         qvnx::directory::EscapeFilterValue(address_type) + ":*))";
}

bool IsValidAddressType(const std::string& type) {
  if (type.empty()) return false;
  for (char ch : type) {
    // Plain ranges are used, so the result does not depend on the C locale and accented letters
    // fail. "PAGE-2" passes; "PAGE:2" and "PAGE 2" do not.
    const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    if (!letter && !(ch >= '0' && ch <= '9') && ch != '-' && ch != '_') return false;
  }
  return true;
}

std::string ExchangeSuffix(const std::string& root) {
  return ",CN=Microsoft Exchange,CN=Services,CN=Configuration," + root;
}

std::string OrganizationSearchPath(const std::string& root) {
  return "LDAP://CN=Microsoft Exchange,CN=Services,CN=Configuration," + root;
}

std::string AdminGroupSearchPath(const std::string& root, const std::string& organization) {
  return "LDAP://CN=Administrative Groups," + Cn(organization) + ExchangeSuffix(root);
}

std::string RoutingGroupSearchPath(const std::string& root, const std::string& organization,
                                   const std::string& admin_group) {
  return "LDAP://CN=Routing Groups," + Cn(admin_group) + AdminGroupsOf(root, organization);
}

std::string ConnectorObjectName(const std::string& server) { return product::kExchangeServiceName + server; }

std::string ConnectionsContainerPath(const ExchangeNames& n) { return "LDAP://" + ConnectionsDn(n); }

std::string GatewayObjectPath(const ExchangeNames& n, const std::string& name) {
  return "LDAP://" + Cn(name) + "," + ConnectionsDn(n);
}

std::string GatewayObjectRdns(const ExchangeNames& n, const std::string& name) {
  std::string dn = Cn(name) + "," + ConnectionsDn(n);
  // Cuts the root and the comma before it. The root "DC=quorvane,DC=test" has 19 characters, so 20
  // are removed and the text ends in "CN=Configuration". This relies on ConnectionsDn ending in
  // the same n.root; with an empty root just the trailing comma goes.
  return dn.substr(0, dn.size() - n.root.size() - 1);
}

std::string MessageTransferAgentName(const ExchangeNames& n) { return "CN=Microsoft MTA," + ServerDn(n); }

std::string InformationStorePath(const ExchangeNames& n) { return "LDAP://CN=InformationStore," + ServerDn(n); }

std::string StorageGroupPath(const ExchangeNames& n, const std::string& storage_group) {
  return "LDAP://" + Cn(storage_group) + ",CN=InformationStore," + ServerDn(n);
}

std::string PrivateStoreName(const ExchangeNames& n, const std::string& storage_group, const std::string& store) {
  return Cn(store) + "," + Cn(storage_group) + ",CN=InformationStore," + ServerDn(n);
}

std::string DefaultStoreName(const ExchangeNames& n) {
  // For server "MAIL1" the store is "Mailbox Store (MAIL1)" in "First Storage Group".
  // CreateGatewayObject uses this name when the search finds no store.
  return PrivateStoreName(n, "First Storage Group", "Mailbox Store (" + n.server + ")");
}

std::string LegacyConnectorName(const ExchangeNames& n, const std::string& name) {
  // This form is separated by slashes and runs from the organisation down to the connector, the
  // reverse of the other names here.
  return "/o=" + n.organization + "/ou=" + n.admin_group + "/cn=Configuration/cn=Connections/cn=" + name;
}

std::string TemplateContainerPath(const std::string& root, const std::string& organization,
                                  const std::string& locale) {
  return "LDAP://" + Cn(locale) + ",CN=Address-Templates,CN=Addressing," + Cn(organization) + ExchangeSuffix(root);
}

std::string AddressTemplatePath(const std::string& root, const std::string& organization, const std::string& locale,
                                const std::string& address_type) {
  const std::string container = qvnx::directory::DnOfPath(TemplateContainerPath(root, organization, locale));
  return "LDAP://" + Cn(address_type) + "," + container;
}

}  // namespace gwinstall
