/*
 * Supplies the console's own part of the tree, reading the children of one node at a time from the
 * directory. Both roots start from rootDSE, which names the partition to look in; below them, each
 * node's DN is the base for the next read. LoadHostChildren picks the read by kind: AddFixed opens
 * a container with a known name, while AddMatching and OneLevel search for children by class.
 * Failures are reported through the error text, since an empty list alone can also mean that there
 * are no children.
 */
#include "QVNXConsole/core/host_nodes.h"

#include <memory>

#include "QVNXConsole/core/read_failure.h"
#include "platform/base/strings.h"
#include "platform/directory/directory.h"

namespace qvnx::console {

namespace dir = qvnx::directory;

namespace {

struct KindInfo {
  HostKind kind;
  GUID node_type;
  int image;
  const char* type_text;
};

// One row for each kind. The node type is the GUID under which extensions register, so changing
// one cuts off the snap-ins registered for it. The number is the index for HostImageBitmap.
constexpr KindInfo kKinds[] = {
    {HostKind::kExchangeRoot, {0x5C961FC3, 0x131A, 0x473E, {0x83, 0x6B, 0xF5, 0xBC, 0x3B, 0x39, 0x80, 0x50}}, 0, "Exchange"},
    {HostKind::kOrganization, {0x7A8A5A9A, 0xE721, 0x462D, {0xBE, 0x97, 0xFE, 0x41, 0x8D, 0xD9, 0x4C, 0x09}}, 2, "Organization"},
    {HostKind::kAdminGroups, {0xF0B17C78, 0x31ED, 0x48BF, {0xA8, 0x01, 0x6C, 0xCB, 0xC8, 0x2F, 0xDE, 0xD9}}, 1, "Administrative Groups"},
    {HostKind::kAdminGroup, {0x196FD18B, 0xD27D, 0x4355, {0xB6, 0xAD, 0xDD, 0x4C, 0xAF, 0x51, 0xB3, 0xAE}}, 1, "Administrative Group"},
    {HostKind::kRoutingGroups, {0x71445064, 0x6685, 0x4E1A, {0x9F, 0xAF, 0x83, 0xC8, 0x11, 0x42, 0x99, 0x31}}, 1, "Routing Groups"},
    {HostKind::kRoutingGroup, {0xDA2FB950, 0x2AC9, 0x4E03, {0xAD, 0xD5, 0xE8, 0xB4, 0xC7, 0x84, 0x0E, 0x79}}, 1, "Routing Group"},
    {HostKind::kConnectors, NODETYPE_ConnectorsContainer, 3, "Connectors"},
    {HostKind::kDirectoryRoot, {0x56678AA2, 0xF8B0, 0x424A, {0x90, 0x90, 0xC5, 0x5A, 0xBE, 0x90, 0xD0, 0x41}}, 0, "Directory"},
    {HostKind::kDomain, {0x19195A5B, 0x6DA0, 0x11D0, {0xAF, 0xD3, 0x00, 0xC0, 0x4F, 0xD9, 0x30, 0xC9}}, 4, "Domain"},
    {HostKind::kContainer, NODETYPE_Container, 1, "Container"},
    {HostKind::kOrganizationalUnit, NODETYPE_OrganizationalUnit, 5, "Organizational Unit"},
    {HostKind::kContact, NODETYPE_Contact, 6, "Contact"},
};

const KindInfo& Info(HostKind kind) {
  for (const KindInfo& k : kKinds) {
    if (k.kind == kind) return k;
  }
  // A kind without a row is treated as the first one, the Exchange root.
  return kKinds[0];
}

// Returns "" on failure, with the reason in error; callers take "" as the sign to stop.
std::string RootDseText(const char* name, std::string* error) {
  std::unique_ptr<dir::DirectoryObject> root;
  dir::Value v;
  HRESULT hr = dir::OpenObject("LDAP://rootDSE", root);
  if (hr == S_OK) hr = root->Get(name, v);
  if (hr != S_OK) {
    if (error) *error = ReadFailure(std::string(name) + " of the directory", hr);
    return "";
  }
  return v.text;
}

// The value of the first naming attribute of a DN ("CN=First Organization,..." -> "First Organization").
std::string RdnValue(const std::string& dn) {
  size_t eq = dn.find('=');
  size_t end = dn.find(',');
  if (eq == std::string::npos) return dn;
  // For "CN=Sales,DC=test" the "=" is at 2 and the comma at 8, so 8 - 2 - 1 = 5 characters from
  // position 3 give "Sales". Text without "=" comes back whole. An escaped comma is not treated
  // specially.
  return dn.substr(eq + 1, (end == std::string::npos ? dn.size() : end) - eq - 1);
}

// "DC=quorvane,DC=test" -> "quorvane.test".
std::string DomainName(const std::string& dn) {
  std::string out;
  for (const std::string& part : base::Split(dn, ',')) {
    if (!out.empty()) out += '.';
    out += RdnValue(part);
  }
  return out;
}

// The last value other than "top" wins, which relies on the directory listing classes from general
// to specific: top, person, organizationalPerson, contact gives "contact".
std::string MostSpecificClass(const std::vector<dir::Value>& classes) {
  std::string out;
  for (const dir::Value& v : classes) {
    if (!base::EqualsNoCase(v.text, "top")) out = v.text;
  }
  return out;
}

struct Child {
  std::string dn;
  std::string cls;
  std::string name;
};

// The direct children of `dn` that match `filter`.
std::vector<Child> OneLevel(const std::string& dn, const std::string& filter, std::string* error) {
  std::vector<Child> out;
  std::unique_ptr<dir::DirectorySearch> search;
  HRESULT hr = dir::OpenSearch("LDAP://" + dn, search);
  std::unique_ptr<dir::SearchResult> rows;
  if (hr == S_OK) {
    dir::SearchPreferences prefs;
    prefs.scope = dir::SearchScope::kOneLevel;
    // Asking for pages lets the search go past the server's limit on the size of a single answer.
    prefs.page_size = 500;
    search->SetSearchPreferences(prefs);
    hr = search->ExecuteSearch(filter, {"objectClass", "cn", "ou", "displayName", "distinguishedName"}, rows);
  }
  // A page after the first can fail too: a list cut short is no list.
  while (hr == S_OK && (hr = rows->GetNextRow()) == S_OK) {
    Child c;
    std::vector<dir::Value> v;
    if (rows->GetColumn("distinguishedName", v) == S_OK && !v.empty()) c.dn = v.front().text;
    if (rows->GetColumn("objectClass", v) == S_OK) c.cls = MostSpecificClass(v);
    if (rows->GetColumn("displayName", v) == S_OK && !v.empty()) c.name = v.front().text;
    // Objects without a display name are shown by the first part of their DN.
    if (c.name.empty()) c.name = RdnValue(c.dn);
    out.push_back(std::move(c));
  }
  // Running out of rows is the one good ending. A failure to open or to run the search also
  // arrives here, because it skips the loop with its code still in hr.
  if (hr != dir::S_ADS_NOMORE_ROWS) {
    if (error) *error = ReadFailure("below " + dn, hr);
    out.clear();
  }
  return out;
}

HostNode Make(HostKind kind, std::string name, std::string dn, std::string cls) {
  return HostNode{kind, std::move(name), std::move(dn), std::move(cls)};
}

void AddMatching(std::vector<HostNode>& out, const std::string& dn, const char* cls, HostKind kind,
                 std::string* error) {
  for (Child& c : OneLevel(dn, std::string("(objectClass=") + cls + ")", error)) {
    // Connector containers get a fixed label, whatever name the directory gives them.
    out.push_back(Make(kind, kind == HostKind::kConnectors ? "Connectors" : c.name, c.dn, c.cls));
  }
}

// A container the organisation lacks gives no child; a directory that does not answer is an error.
void AddFixed(std::vector<HostNode>& out, const std::string& rdn, const std::string& parent, HostKind kind,
              std::string* error) {
  std::unique_ptr<dir::DirectoryObject> o;
  // "CN=Routing Groups" below "CN=First,DC=test" gives "CN=Routing Groups,CN=First,DC=test".
  // Opening that object is the test of whether it exists.
  const std::string dn = rdn + "," + parent;
  const HRESULT hr = dir::OpenObject("LDAP://" + dn, o);
  if (hr == S_OK) {
    out.push_back(Make(kind, RdnValue(rdn), dn, ""));
  } else if (HRESULT_CODE(hr) != dir::ERROR_DS_NO_SUCH_OBJECT && error != nullptr) {
    *error = ReadFailure(dn, hr);
  }
}

}  // namespace

GUID HostNodeType(HostKind kind) { return Info(kind).node_type; }
int HostImage(HostKind kind) { return Info(kind).image; }
const char* HostTypeText(HostKind kind) { return Info(kind).type_text; }

// Depends on the order of HostKind: kinds from kDirectoryRoot onward belong to the directory
// snap-in, those before it to the Exchange one. A new kind must be placed on the right side, as
// HostDataObject also chooses its formats by this answer.
CLSID HostSnapin(HostKind kind) {
  return kind >= HostKind::kDirectoryRoot ? CLSID_DirectoryAdministration : CLSID_ExchangeSystemManager;
}

// The roots carry no DN, so they can be shown before the directory has been asked for anything.
std::vector<HostNode> HostRoots() {
  return {Make(HostKind::kExchangeRoot, "Exchange System Manager", "", ""),
          Make(HostKind::kDirectoryRoot, "Active Directory Users and Computers", "", "")};
}

// Reads one level and does not clear error, so the caller should pass an empty string and check it
// afterwards.
std::vector<HostNode> LoadHostChildren(const HostNode& node, std::string* error) {
  std::vector<HostNode> out;
  switch (node.kind) {
    case HostKind::kExchangeRoot: {
      const std::string config = RootDseText("configurationNamingContext", error);
      // An empty context has already left its reason in error, and searching on would only replace
      // it with a misleading one.
      if (!config.empty()) {
        AddMatching(out, "CN=Microsoft Exchange,CN=Services," + config, "msExchOrganizationContainer",
                    HostKind::kOrganization, error);
      }
      break;
    }
    case HostKind::kOrganization:
      AddFixed(out, "CN=Administrative Groups", node.dn, HostKind::kAdminGroups, error);
      break;
    case HostKind::kAdminGroups: AddMatching(out, node.dn, "msExchAdminGroup", HostKind::kAdminGroup, error); break;
    case HostKind::kAdminGroup:
      AddFixed(out, "CN=Routing Groups", node.dn, HostKind::kRoutingGroups, error);
      break;
    case HostKind::kRoutingGroups:
      AddMatching(out, node.dn, "msExchRoutingGroup", HostKind::kRoutingGroup, error);
      break;
    case HostKind::kRoutingGroup: AddMatching(out, node.dn, "msExchConnectors", HostKind::kConnectors, error); break;
    case HostKind::kDirectoryRoot: {
      const std::string domain = RootDseText("defaultNamingContext", error);
      // The shown name is the DNS form, while the DN is kept for the searches below.
      if (!domain.empty()) out.push_back(Make(HostKind::kDomain, DomainName(domain), domain, "domain"));
      break;
    }
    case HostKind::kDomain:
    case HostKind::kContainer:
    case HostKind::kOrganizationalUnit:
      for (Child& c : OneLevel(node.dn, "(|(objectClass=container)(objectClass=organizationalUnit)(objectClass=contact))",
                               error)) {
        // The filter also matches classes derived from the three. A groupPolicyContainer, for
        // instance, matches as a container, has its own class in cls and becomes a kContainer node
        // that keeps that class name.
        const HostKind kind = c.cls == "contact"              ? HostKind::kContact
                              : c.cls == "organizationalUnit" ? HostKind::kOrganizationalUnit
                                                              : HostKind::kContainer;
        out.push_back(Make(kind, c.name, c.dn, c.cls));
      }
      break;
    // Connectors and contacts end the console's own tree; they get no children from here.
    default: break;
  }
  return out;
}

}  // namespace qvnx::console
