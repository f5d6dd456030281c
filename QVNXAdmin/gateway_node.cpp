#include "QVNXAdmin/gateway_node.h"

#include <memory>

#include "QVNXAdmin/snapin_ids.h"
#include "platform/directory/directory.h"

namespace qvnxadmin {

namespace dir = qvnx::directory;

namespace {

std::string FirstText(dir::DirectoryObject& object, const char* name) {
  dir::Value v;
  return object.Get(name, v) == S_OK ? v.text : std::string();
}

}  // namespace

CGWNode::CGWNode(std::string ads_path, const std::string& cn) : ads_path_(std::move(ads_path)), display_name_(cn) {
  std::unique_ptr<dir::DirectoryObject> object;
  if (dir::OpenObject(ads_path_, object) != S_OK ||
      object->GetInfoEx({"adminDisplayName", "computerName", "legacyExchangeDN"}) != S_OK) {
    return;
  }
  const std::string name = FirstText(*object, "adminDisplayName");
  if (!name.empty()) display_name_ = name;
  computer_name_ = FirstText(*object, "computerName");
  legacy_exchange_dn_ = FirstText(*object, "legacyExchangeDN");
}

const char* CGWNode::GetDisplayName(int column) {
  switch (column) {
    case 0: text_ = display_name_; break;
    case 1: text_ = "Text Messaging Connector"; break;
    default: text_.clear(); break;
  }
  return text_.c_str();
}

const char* CGWNode::GetAdminText(int kind) {
  switch (kind) {
    case 0: text_ = computer_name_; break;
    case 1: text_ = legacy_exchange_dn_; break;
    case 2: text_ = "MAPI"; break;
    default: text_.clear(); break;
  }
  return text_.c_str();
}

GUID CGWNode::GetNodeType() { return NODETYPE_GatewayNode; }

void SearchGateways(const std::string& dc_name, const std::string& dn,
                    std::vector<std::pair<std::string, std::string>>& found) {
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
    if (cn.size() <= service.size() || cn.compare(0, service.size(), service) != 0) continue;
    // The object's own path: its distinguished name as the row gives it (the search may reach below
    // the container's direct children).
    std::vector<dir::Value> dn_values;
    const std::string object_dn = rows->GetColumn("distinguishedName", dn_values) == S_OK && !dn_values.empty()
                                      ? dn_values.front().text
                                      : "CN=" + dir::EscapeDnValue(cn) + "," + dn;
    found.emplace_back("LDAP://" + dc_name + object_dn, cn);
  }
}

}  // namespace qvnxadmin
