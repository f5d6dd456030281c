#pragma once
// What the new-device dialog reads from the Exchange organisation in the directory: the organisations,
// their administrative groups (with each group's legacyExchangeDN) and the address types of the
// address templates marked as this system's ("QVNX" in extensionName). A failed search leaves its list
// short or empty; nothing is reported. Organisation names go into the search bases escaped as DN values.

#include <string>
#include <vector>

namespace qvnxrecipmgmt {

struct AdminGroupEntry {
  std::string text;       // organisation + "/" + group
  std::string legacy_dn;  // the group's legacyExchangeDN, "" when it cannot be read
};

std::vector<std::string> FindOrganizations();
std::vector<AdminGroupEntry> FindAdminGroups();
// The first addressType of each template whose first extensionName value is exactly "QVNX", in the
// order found (a type found in several templates several times).
std::vector<std::string> FindDeviceAddressTypes();

}  // namespace qvnxrecipmgmt
