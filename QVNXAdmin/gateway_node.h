#pragma once
// The connector node (CGWNode) as far as the frame needs it: a scope node for one connector object of
// this kind, with its node type, its image (0 of the strips) and its name and admin texts, read from
// the object when the node is made. Its pages, menu, taskpad and configuration come with the node's
// own code; until then those operations keep the base's defaults.

#include <string>

#include "QVNXAdmin/delegation_base.h"

namespace qvnxadmin {

class CGWNode : public CDelegationBase {
 public:
  // Reads adminDisplayName, computerName and legacyExchangeDN of the object at `ads_path`; a failed
  // read leaves the name as the object's cn (`cn`).
  CGWNode(std::string ads_path, const std::string& cn);

  const char* GetDisplayName(int column) override;
  const char* GetAdminText(int kind) override;
  GUID GetNodeType() override;
  int GetBitmapIndex() override { return 0; }

  const std::string& AdsPath() const { return ads_path_; }

 private:
  std::string ads_path_;
  std::string display_name_;
  std::string computer_name_;
  std::string legacy_exchange_dn_;
  std::string text_;
};

// Finds the connectors below the container (CComponentData::FindGateways): searches "LDAP://" +
// `dc_name` + `dn` for "(objectClass=mailGateway)"; a row whose cn begins with "QuorvaneEX" (exactly)
// and is longer than it qualifies and calls `insert` with the object's path and cn. Nothing is reported
// when the search cannot run.
template <class Insert>
void FindGateways(const std::string& dc_name, const std::string& dn, Insert insert);

// The search itself; `found` gets (path, cn) of every qualifying row in search order.
void SearchGateways(const std::string& dc_name, const std::string& dn,
                    std::vector<std::pair<std::string, std::string>>& found);

template <class Insert>
void FindGateways(const std::string& dc_name, const std::string& dn, Insert insert) {
  std::vector<std::pair<std::string, std::string>> found;
  SearchGateways(dc_name, dn, found);
  for (const auto& [path, cn] : found) insert(path, cn);
}

}  // namespace qvnxadmin
