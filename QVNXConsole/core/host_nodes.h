#pragma once
// The console's own nodes: the Exchange system manager's tree (organisation, administrative groups,
// routing groups, their connectors containers) and the directory administration tree (domain,
// containers, organizational units; contacts as result rows), all read from the directory. Their
// node types are those the snap-ins' registrations name (the connectors container, organizational
// unit, container, contact); the others are the console's own.

#include <string>
#include <vector>

#include "platform/com/guid.h"

namespace qvnx::console {

enum class HostKind {
  kExchangeRoot, kOrganization, kAdminGroups, kAdminGroup, kRoutingGroups, kRoutingGroup, kConnectors,
  kDirectoryRoot, kDomain, kContainer, kOrganizationalUnit, kContact,
};

// The host snap-ins whose nodes these are (CCF_SNAPIN_CLASSID of their data objects).
inline constexpr CLSID CLSID_ExchangeSystemManager = {0x9184B15C, 0xC788, 0x4CFB, {0x86, 0x54, 0x94, 0x3B, 0x47, 0x0E, 0xA5, 0x35}};
inline constexpr CLSID CLSID_DirectoryAdministration = {0xE355E538, 0x1C2E, 0x11D0, {0x8C, 0x37, 0x00, 0xC0, 0x4F, 0xD8, 0xFE, 0x93}};

inline constexpr GUID NODETYPE_ConnectorsContainer = {0xF54E0C72, 0x11FF, 0x11D2, {0x9F, 0x28, 0x00, 0xC0, 0x4F, 0xA3, 0x76, 0x10}};
inline constexpr GUID NODETYPE_OrganizationalUnit = {0xBF967AA5, 0x0DE6, 0x11D0, {0xA2, 0x85, 0x00, 0xAA, 0x00, 0x30, 0x49, 0xE2}};
inline constexpr GUID NODETYPE_Container = {0xBF967A8B, 0x0DE6, 0x11D0, {0xA2, 0x85, 0x00, 0xAA, 0x00, 0x30, 0x49, 0xE2}};
inline constexpr GUID NODETYPE_Contact = {0x5CB41ED0, 0x0E4C, 0x11D0, {0xA2, 0x86, 0x00, 0xAA, 0x00, 0x30, 0x49, 0xE2}};

struct HostNode {
  HostKind kind = HostKind::kExchangeRoot;
  std::string name;
  std::string dn;          // its directory object ("" for the two roots)
  std::string class_name;  // its directory class ("" for the roots)
  bool is_result_row() const { return kind == HostKind::kContact; }
};

GUID HostNodeType(HostKind kind);
CLSID HostSnapin(HostKind kind);
// The console's image index of a host node (host images: 0 root, 1 folder, 2 organisation,
// 3 connectors, 4 domain, 5 organizational unit, 6 contact).
int HostImage(HostKind kind);
const char* HostTypeText(HostKind kind);

// The two roots.
std::vector<HostNode> HostRoots();

// The children of a host node, read from the directory (scope children and result rows mixed, in
// directory order). A directory failure leaves the list empty and `error` holds why.
std::vector<HostNode> LoadHostChildren(const HostNode& node, std::string* error);

}  // namespace qvnx::console
