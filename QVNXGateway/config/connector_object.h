#pragma once
// The Exchange-mode source of the settings: the connector object (class mailGateway) in the directory,
// at "LDAP://" + ADPath + "," + the configuration naming context without its "CN=Configuration," part.
// Its extensionName may hold a version "5.0" ConnectorConfig text, its delivEITs values hold the texts
// of versions "6.0" to "10.0" (the last such value wins, see config::SelectConfigText), and its
// routingList values (AddressSpaceEntry) give the connector's address type.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/hresult.h"

namespace qvnx::directory {
class DirectoryObject;
struct Value;
}  // namespace qvnx::directory

// Reads the ConnectorConfig text (empty when there is none) and, as a side effect, the address type of
// the service's connector object. Returns the directory's result; the text stays empty and the address
// type unchanged when the naming context, the object or its attributes cannot be read.
[[nodiscard]] HRESULT ReadConnectorConfiguration(std::string_view service_name, std::string& text, std::string& address_type);

// The bytes of an octet-string value as text, one character per byte; empty for any other value.
void OctetsToText(const qvnx::directory::Value& value, std::string& text);

// The address type of a bound connector object: "PAGE", replaced by the type of its routingList values
// (AddressTypeFromRoutingList; values that are not strings are passed over); "PAGE" when routingList
// cannot be read.
void ReadAddressType(qvnx::directory::DirectoryObject& object, std::string& address_type);

// The address type of routingList values, in the attribute's order: "PAGE" unless a value holds a type.
// A value of at least 7 characters loses a leading "Local:"; then the text before its first ":" is the
// type when that ":" is not the first character. The last value that holds a type wins.
std::string AddressTypeFromRoutingList(const std::vector<std::string>& values);
