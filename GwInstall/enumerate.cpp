// The three name enumerations of the exports: organisations, administrative groups of an organisation,
// routing groups of an administrative group. Each kind keeps its own list and read position from its
// First call to its Done call (or the next First of the same kind).

#include <cstring>
#include <string>
#include <vector>

#include "GwInstall/directory_names.h"
#include "GwInstall/directory_search.h"
#include "GwInstall/gwinstall.h"
#include "GwInstall/setup_common.h"

namespace gwinstall {

namespace {

// Includes the terminating zero, so at most 511 bytes of a name are delivered. It must match the
// buffer size promised to callers of the exports.
constexpr size_t kNameSize = 512;

struct NameList {
  std::vector<std::string> names;
  // Index of the next name to hand out; it equals names.size() when the list is used up.
  size_t position = 0;
  // Set only after a successful search, so Next without a First that worked returns 0.
  bool open = false;
};

// One list per kind, so enumerating groups while walking organisations does not disturb the outer
// position. There is no lock, so calls for one kind must not overlap.
NameList g_organizations, g_admin_groups, g_routing_groups;

const char kClosing[] = "  If this computer is an Exchange server, please contact Quorvane/ex support for assistance.";

// The %lx stays in the returned text; First passes it to WithCode together with the result.
std::string EnumerationMessage(const char* what) {
  return std::string("Error enumerating ") + what +
         ".  Error code %lx was received.  Setup must be run on a computer that has Microsoft Exchange Server "
         "installed and running." + kClosing;
}

// Assigning a fresh list drops the names, the position and the open flag together.
void Done(NameList& list) { list = NameList{}; }

int Next(NameList& list, char* name) {
  // At the end the buffer is set to an empty string as well, so it does not keep the previous
  // name. Further calls keep giving 0.
  if (!list.open || list.position >= list.names.size()) {
    name[0] = '\0';
    return 0;
  }
  const std::string& n = list.names[list.position++];
  // A name of 600 bytes is cut to 511, leaving room for the zero written below.
  size_t len = std::min(n.size(), kNameSize - 1);
  std::memcpy(name, n.data(), len);
  name[len] = '\0';
  return 1;
}

// The steps every First export shares; `path_of` builds the search path from the root domain name.
template <typename PathOf>
int First(NameList& list, PathOf path_of, const char* filter, const char* what, const char* diagnostic,
          char* name) {
  // Closing first means that a failed First leaves no names of an earlier enumeration for Next to
  // return.
  Done(list);
  std::string root;
  HRESULT hr = GetRootDomainName(root);
  std::vector<std::string> names;
  // The path needs the root, so the search is skipped when the root cannot be read; both failures
  // end in the same box below.
  if (SUCCEEDED(hr)) {
    std::string path = path_of(root);
    Diagnostic(diagnostic, path);
    hr = SearchNames(path, filter, names);
  }
  if (FAILED(hr)) {
    ShowBox(kSetupError, WithCode(EnumerationMessage(what), hr), Icon::kWarning);
    name[0] = '\0';
    return 0;
  }
  list.names = std::move(names);
  list.open = true;
  // The first name is delivered through Next, so the position is already 1 afterwards. A search
  // that finds nothing gives 0 with no box, the same return value as a failure.
  return Next(list, name);
}

std::string Text(const char* s) { return s ? s : ""; }

}  // namespace

}  // namespace gwinstall

using namespace gwinstall;

extern "C" {

int EnumerateFirstOrganization(char* name) {
  return First(g_organizations, [](const std::string& root) { return OrganizationSearchPath(root); },
               "(objectClass=msExchOrganizationContainer)", "Exchange Organizations", "LDAP Path for Org Enum", name);
}
int EnumerateNextOrganization(char* name) { return Next(g_organizations, name); }
void EnumerateDoneOrganization() { Done(g_organizations); }

int EnumerateFirstAdminGroup(const char* organization, char* name) {
  std::string org = Text(organization);
  // Capturing org by reference is enough, since First calls the lambda before it returns.
  return First(g_admin_groups, [&](const std::string& root) { return AdminGroupSearchPath(root, org); },
               "(objectClass=msExchAdminGroup)", "Exchange Administrative Groups", "LDAP Path for Admin Group Enum",
               name);
}
int EnumerateNextAdminGroup(char* name) { return Next(g_admin_groups, name); }
void EnumerateDoneAdminGroup() { Done(g_admin_groups); }

int EnumerateFirstRoutingGroup(const char* organization, const char* admin_group, char* name) {
  std::string org = Text(organization), group = Text(admin_group);
  return First(g_routing_groups, [&](const std::string& root) { return RoutingGroupSearchPath(root, org, group); },
               "(objectClass=msExchRoutingGroup)", "Exchange Routing Groups", "LDAP Path for Routing Enum", name);
}
int EnumerateNextRoutingGroup(char* name) { return Next(g_routing_groups, name); }
void EnumerateDoneRoutingGroup() { Done(g_routing_groups); }

int StartGatewayService(const char*) { return 1; }

}
