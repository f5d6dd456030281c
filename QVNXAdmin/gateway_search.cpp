/*
 * Finds connector objects below a directory container and gives back the paths their nodes are
 * made from. It searches for mail gateways, keeps those whose cn extends the service name, and
 * builds each path from the row's distinguished name. A search that cannot be opened or run leaves
 * `found` unchanged.
 */
#include <memory>

#include "QVNXAdmin/gateway_node.h"
#include "QVNXAdmin/snapin_ids.h"
#include "platform/directory/directory.h"

namespace qvnxadmin {

namespace dir = qvnx::directory;

void SearchGateways(const std::string& dc_name, const std::string& dn, std::vector<std::string>& found) {
  const std::string search_path = "LDAP://" + dc_name + dn;
  std::unique_ptr<dir::DirectorySearch> search;
  if (dir::OpenSearch(search_path, search) != S_OK) return;
  std::unique_ptr<dir::SearchResult> rows;
  if (search->ExecuteSearch("(objectClass=mailGateway)", {"objectClass", "cn", "distinguishedName"}, rows) != S_OK) return;
  const std::string service = kServiceName;
  while (rows->GetNextRow() == S_OK) {
    std::vector<dir::Value> values;
    if (rows->GetColumn("cn", values) != S_OK || values.empty()) continue;
    const std::string& cn = values.front().text;
    // The size test drops a cn that is just the service name: "QuorvaneEX" fails and "QuorvaneEX1"
    // passes.
    if (cn.size() <= service.size() || cn.compare(0, service.size(), service) != 0) continue;
    // The object's own path: its distinguished name as the row gives it (the search may reach below
    // the container's direct children).
    std::vector<dir::Value> dn_values;
    // Without a distinguished name the object is taken for a direct child, its cn escaped because
    // a comma would split the name.
    const std::string object_dn = rows->GetColumn("distinguishedName", dn_values) == S_OK && !dn_values.empty()
                                      ? dn_values.front().text
                                      : "CN=" + dir::EscapeDnValue(cn) + "," + dn;
    found.push_back("LDAP://" + dc_name + object_dn);
  }
}

}  // namespace qvnxadmin
