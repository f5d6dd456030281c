/*
 * Resolves the gateway's X.400 address through a chain of lookups in which registry values and the
 * forest's name form the path of a directory object, whose proxy values are then searched. The
 * first step that fails ends the chain with its own result. Nothing is kept here between calls.
 */
#include "QVNXGateway/gateway/x400_address.h"

#include <memory>
#include <vector>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/gateway/gateway_mode.h"
#include "QVNXGateway/gateway/service_parameters.h"
#include "QVNXGateway/process/service_process.h"
#include "common/directory/naming_context.h"
#include "platform/directory/directory.h"
#include "platform/registry/registry.h"

namespace {

void Trace(std::string_view text) { TraceEvent(kTraceService, text); }

}  // namespace

HRESULT OrganizationFromSiteDN(std::string_view siteDn, std::string& out) {
  static constexpr std::string_view kOrg = "/o=";
  static constexpr std::string_view kSite = "/ou=";
  size_t site = siteDn.find(kSite);
  // The size check keeps the subtraction below from wrapping when "/ou=" stands too early. For
  // "/o=Org/ou=Site" site is 6, so three characters are taken from offset 3; for "/o=/ou=Site" it
  // is 3 and the result is empty.
  if (site == std::string_view::npos || site < kOrg.size() || siteDn.substr(0, kOrg.size()) != kOrg) return E_FAIL;
  out = std::string(siteDn.substr(kOrg.size(), site - kOrg.size()));
  return S_OK;
}

HRESULT ReadOrganizationName(std::string& out) {
  std::string siteDn;
  HRESULT hr = ReadServiceRegistryValue(GetGatewayMode().ServiceName, "Parameters", "SiteDN",
                                        qvnx::registry::REG_SZ, siteDn);
  if (FAILED(hr)) return hr;
  return OrganizationFromSiteDN(siteDn, out);
}

std::string DefaultPolicyPath(std::string_view organization, std::string_view forestDn) {
  // Only the organisation is escaped. The forest name is already a DN, and its commas have to go
  // on separating components.
  return "LDAP://CN=Default Policy,CN=Recipient Policies,CN=" + qvnx::directory::EscapeDnValue(organization) +
         ",CN=Microsoft Exchange,CN=Services,CN=Configuration," + std::string(forestDn);
}

HRESULT GetGatewayX400Address(std::string& out) {
  std::string homeDsa;
  HRESULT hr = GetHomeDSA(GetServiceName(), homeDsa);
  if (FAILED(hr)) return hr;
  std::string organization;
  hr = ReadOrganizationName(organization);
  if (FAILED(hr)) return hr;
  Trace("ORG = " + organization);
  std::string forestDn;
  hr = GetConfigurationNamingContext(forestDn);
  if (FAILED(hr)) return hr;
  Trace("DDN = " + forestDn);

  std::unique_ptr<qvnx::directory::DirectoryObject> policy;
  hr = qvnx::directory::OpenObject(DefaultPolicyPath(organization, forestDn), policy);
  if (FAILED(hr)) return hr;
  std::vector<qvnx::directory::Value> proxies;
  hr = policy->GetEx("gatewayProxy", proxies);
  if (FAILED(hr)) return hr;
  for (const qvnx::directory::Value& proxy : proxies) {
    Trace(proxy.text);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
    // value beginning with "x400:" is passed over.
    if (proxy.text.rfind("X400:", 0) == 0) {
      out = proxy.text;
      return S_OK;
    }
  }
  return E_FAIL;
}
