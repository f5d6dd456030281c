/*
 * Finds the connector object in the directory, takes the server name from its configuration text
 * and loads that server's provider file. FindConnectorServer runs the search through
 * FindGatewayConfig and keeps one line of the text; LoadServiceProviders then needs the server
 * name it set. Failures are passed to the sink and the work goes on where it can, so callers see
 * them as an empty text, an unchanged name or a code.
 */
#include "common/devicepage/connector_lookup.h"

#include <memory>
#include <vector>

#include "common/config/connector_config.h"
#include "common/config/product_names.h"
#include "common/directory/naming_context.h"
#include "common/errors/error_text.h"
#include "platform/directory/directory.h"

namespace devicepage {

namespace {

using qvnx::directory::DirectorySearch;
using qvnx::directory::SearchResult;
using qvnx::directory::Value;

// The search filter, the name check and the share in ServiceFilePath all use this text, so a
// change here moves all three.
constexpr const char* kServicePrefix = product::kExchangeServiceName;

// Only a cn that is longer than the service name and begins with it exactly names a connector.
bool IsConnectorName(const std::string& cn) {
  // The directory matches cn without regard to case, so the filter lets more names through than
  // this exact comparison does.
  const std::string prefix = kServicePrefix;
  return cn.size() > prefix.size() && cn.compare(0, prefix.size(), prefix) == 0;
}

// The configuration text of the current row: the first extensionName value, replaced by the bytes of
// the first delivEITs value when the row has that column. `deliv_code` gets the delivEITs read's code.
std::string RowConfig(SearchResult& rows, HRESULT& deliv_code) {
  std::string text;
  std::vector<Value> values;
  if (SUCCEEDED(rows.GetColumn("extensionName", values)) && !values.empty()) text = values[0].text;
  // Emptied so that no extensionName value can be taken for a delivEITs one.
  values.clear();
  deliv_code = rows.GetColumn("delivEITs", values);
  // A delivEITs column without values also wins: the extensionName text is dropped and the row
  // counts as having no configuration.
  if (SUCCEEDED(deliv_code)) {
    deliv_code = S_OK;
    text = values.empty() ? std::string() : values[0].text;
  }
  return text;
}

}  // namespace

std::string GatewaySearchBase(const std::string& forest_root) {
  return "LDAP://CN=Microsoft Exchange,CN=Services,CN=Configuration," + forest_root;
}

int FindGatewayConfig(std::string& config, const ReportSink& report) {
  config.clear();
  std::string root;
  if (FAILED(GetConfigurationNamingContext(root))) return 0;
  const std::string base = GatewaySearchBase(root);
  // Set even when there is no sink. It keeps the closing "Unable to locate" message for a search
  // in which no step has reported anything.
  bool reported = false;
  auto say = [&](uint32_t code, const std::string& message, const char* advice) {
    reported = true;
    if (report) report(code, message, advice);
  };
  std::unique_ptr<DirectorySearch> search;
  HRESULT hr = qvnx::directory::OpenSearch(base, search);
  if (FAILED(hr)) {
    say(static_cast<uint32_t>(hr),
        "Unable to open a search on the Active Directory for gateway configuration data at " + base + ".",
        advice::kProviderListUnavailable);
  } else {
    std::unique_ptr<SearchResult> rows;
    hr = search->ExecuteSearch("(&(objectClass=mailGateway)(cn=" + std::string(kServicePrefix) + "*))",
                               {"objectClass", "extensionName", "cn", "delivEITs"}, rows);
    if (FAILED(hr)) {
      say(static_cast<uint32_t>(hr),
          "Unable to execute a search the Active Directory for gateway configuration data at " + base + ".",
          advice::kProviderListUnavailable);
    } else {
      // The end of the rows is a success code other than S_OK, so a SUCCEEDED test would not end
      // this loop.
      while (rows->GetNextRow() == S_OK) {
        std::vector<Value> cn;
        hr = rows->GetColumn("cn", cn);
        if (FAILED(hr) || cn.empty()) {
          say(static_cast<uint32_t>(hr),
              "Unable to obtain gateway configuration data from the Active Directory at " + base + ".",
              advice::kProviderListUnavailable);
          // One unreadable name does not end the search; a later row may still hold the
          // configuration.
          continue;
        }
        if (!IsConnectorName(cn[0].text)) continue;
        HRESULT deliv_code = S_OK;
        std::string text = RowConfig(*rows, deliv_code);
        // The first connector with a text wins. One without a text is reported with the delivEITs
        // code, and the loop goes on to the next.
        if (!text.empty()) {
          config = std::move(text);
          return 1;
        }
        say(static_cast<uint32_t>(deliv_code),
            "Unable to obtain gateway configuration data from the Active Directory at " + base + " for the object " +
                cn[0].text + ".",
            advice::kProviderListUnavailable);
      }
    }
  }
  if (!reported) {
    say(0, "Unable to locate an entry in the Active Directory for a Quorvane/ex Connector at " + base + ".",
        advice::kProviderListUnavailableExchange);
  }
  return 0;
}

void FindConnectorServer(std::string& server_name, const ReportSink& report) {
  std::string text;
  FindGatewayConfig(text, report);
  if (text.empty()) return;
  std::string line;
  // Both calls work on the same text, so the first must take the version off before the second can
  // give the server name. A text of one line leaves `server_name` alone.
  if (!config::GetNextConfigLine(text, line)) return;  // the version
  if (config::GetNextConfigLine(text, line)) server_name = line;
}

std::string ServiceFilePath(const std::string& server_name) {
  return "\\\\" + server_name + "\\" + kServicePrefix + "\\SERVICES.DAT";
}

uint32_t LoadServiceProviders(const std::string& server_name, CServiceList& services, const ReportSink& report,
                              const TraceSink& trace) {
  // The code is 0 as after a good read, and `services` is not touched, so the caller cannot tell
  // the two apart by the code.
  if (server_name.empty()) return 0;
  const std::string path = ServiceFilePath(server_name);
  if (trace) trace("Loading Services from " + path);
  // ReadServiceFile takes no argument, so the path has to be set first.
  services.SetPath(path);
  const uint32_t code = services.ReadServiceFile();
  if (code != 0 && report) {
    report(code, "Unable to access the service provider data file at " + path + ".",
           "As a result of this error, the service provider list will not be available.");
  }
  return code;
}

}  // namespace devicepage
