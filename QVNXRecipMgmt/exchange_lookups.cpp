/*
 * Reads the Exchange organisations, administrative groups and marked address types out of the
 * directory. Each lookup builds a search base on the configuration naming context, and Search
 * hands the result rows one by one to a lambda that keeps those whose required columns can be
 * read. The group and address type lookups start from FindOrganizations and run one search per
 * name it returns, so no organisations means no groups or types either. Nothing is cached: each
 * call queries the directory again.
 */
#include "QVNXRecipMgmt/exchange_lookups.h"

#include <functional>
#include <memory>

#include "common/directory/naming_context.h"
#include "platform/directory/directory.h"

namespace qvnxrecipmgmt {

namespace {

using qvnx::directory::Value;

// Runs a search and hands each row to `row`; false when the search could not be run.
bool Search(const std::string& base, const char* filter, const std::vector<std::string>& attributes,
            const std::function<void(qvnx::directory::SearchResult&)>& row) {
  std::unique_ptr<qvnx::directory::DirectorySearch> search;
  if (FAILED(qvnx::directory::OpenSearch(base, search))) return false;
  std::unique_ptr<qvnx::directory::SearchResult> rows;
  if (FAILED(search->ExecuteSearch(filter, attributes, rows))) return false;
  while (rows->GetNextRow() == S_OK) row(*rows);
  // Any result but S_OK from GetNextRow ends the loop, so true says the search was started, not
  // that the last row was reached.
  return true;
}

// The first value of a column, or false.
bool First(qvnx::directory::SearchResult& rows, const char* column, std::string& out) {
  std::vector<Value> values;
  // The empty test guards values[0]. On either failure `out` keeps what the caller had in it.
  if (FAILED(rows.GetColumn(column, values)) || values.empty()) return false;
  out = values[0].text;
  return true;
}

std::string ExchangeBase(const std::string& context) {
  return "CN=Microsoft Exchange,CN=Services,CN=Configuration," + context;
}

std::string OrganizationBase(const std::string& prefix, const std::string& organization, const std::string& context) {
  return "LDAP://" + prefix + "CN=" + qvnx::directory::EscapeDnValue(organization) + "," + ExchangeBase(context);
}

}  // namespace

std::vector<std::string> FindOrganizations() {
  std::vector<std::string> names;
  std::string context;
  if (FAILED(GetConfigurationNamingContext(context))) return names;
  Search("LDAP://" + ExchangeBase(context), "(objectClass=msExchOrganizationContainer)", {"objectClass", "cn"},
         [&](qvnx::directory::SearchResult& rows) {
           std::string cn;
           if (First(rows, "cn", cn)) names.push_back(cn);
         });
  return names;
}

std::vector<AdminGroupEntry> FindAdminGroups() {
  std::vector<AdminGroupEntry> groups;
  std::string context;
  if (FAILED(GetConfigurationNamingContext(context))) return groups;
  for (const std::string& organization : FindOrganizations()) {
    Search(OrganizationBase("CN=Administrative Groups,", organization, context), "(objectClass=msExchAdminGroup)",
           {"objectClass", "cn", "legacyExchangeDN"}, [&](qvnx::directory::SearchResult& rows) {
             AdminGroupEntry entry;
             std::string cn;
             // A group without a readable cn has no text to show and is left out.
             if (!First(rows, "cn", cn)) return;
             entry.text = organization + "/" + cn;
             // The result is ignored on purpose of the list: a group whose legacyExchangeDN cannot
             // be read is still added, with legacy_dn left "".
             First(rows, "legacyExchangeDN", entry.legacy_dn);
             groups.push_back(std::move(entry));
           });
  }
  return groups;
}

std::vector<std::string> FindDeviceAddressTypes() {
  std::vector<std::string> types;
  for (const std::string& organization : FindOrganizations()) {
    std::string context;
    if (FAILED(GetConfigurationNamingContext(context))) continue;
    Search(OrganizationBase("CN=Address-Templates,CN=Addressing,", organization, context),
           "(objectClass=addressTemplate)", {"objectClass", "addressType", "extensionName"},
           [&](qvnx::directory::SearchResult& rows) {
             std::string mark, type;
             // The tests run left to right, so addressType is read only for a template that
             // carries the mark, and a marked template without one adds nothing.
             if (First(rows, "extensionName", mark) && mark == "QVNX" && First(rows, "addressType", type)) {
               types.push_back(type);
             }
           });
  }
  return types;
}

}  // namespace qvnxrecipmgmt
