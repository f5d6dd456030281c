/*
 * Builds, configures and deletes the temporary MAPI profile that the gateway logs on with.
 * BuildGatewayProfileName supplies a name, HrCreateGatewayProfile checks the service's parameters
 * and adds the gateway service to a new profile, and SetGatewayProfileSections then writes server
 * names and connection settings into two of its sections. Each of the admin functions opens its
 * own profile administration object, so they share no state except the profile name, but MAPI must
 * be initialised before they are called.
 */
#include "QVNXGateway/exchange/gateway_profile.h"

#include <netdb.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/trace_categories.h"
#include "QVNXGateway/exchange/mapisvc_inf.h"
#include "QVNXGateway/gateway/gateway_startup.h"
#include "QVNXGateway/gateway/service_parameters.h"
#include "platform/base/strings.h"
#include "platform/directory/ldap_settings.h"
#include "platform/mapi/prop_tags.h"
#include "platform/mapi/session.h"
#include "platform/registry/registry.h"
#include "platform/service/service_control.h"

namespace mapi = qvnx::mapi;

namespace {

void Trace(const std::string& text) { TraceEvent(kTraceService, text); }

// The profile sections' UIDs, as the bytes of their GUIDs.
const std::string kDirectoryProviderSection("\xDC\xA7\x40\xC8\xC0\x42\x10\x1A\xB4\xB9\x08\x00\x2B\x2F\xE1\x82", 16);
const std::string kGlobalProfileSection("\x13\xDB\xB0\xC8\xAA\x05\x10\x1A\x9B\xB0\x00\xAA\x00\x2F\xC4\x5A", 16);

// The low word 0003 in these tags is MAPI's type for a 32-bit integer, which is why their values
// are written with PropValue::Long.
constexpr mapi::PropTag kPrProfileUnresolvedName = 0x66390003;
constexpr mapi::PropTag kPrProfileConnectFlags = 0x66190003;
constexpr mapi::PropTag kPrProfileRpcTimeout = 0x661B0003;

// A Parameters value of type REG_SZ; a missing or mistyped one is noted for the start-up's event.
[[nodiscard]] HRESULT ReadParameter(const std::string& service, const char* name, std::string& out) {
  HRESULT hr = ReadServiceRegistryValue(service, "Parameters", name, qvnx::registry::REG_SZ, out);
  if (FAILED(hr)) {
    // E_FAIL from the registry read is taken to mean the wrong type, any other failure a missing
    // value. The distinction lives only in the message; callers get E_FAIL for both.
    return FailStartup(E_FAIL, std::string("the Parameters value ") + name + " (REG_SZ) of the service is " +
                                   (hr == E_FAIL ? "not of type REG_SZ" : "missing"));
  }
  return S_OK;
}

// The host a global catalog is asked on: the directory server's host, or this computer for a local
// socket.
std::string GlobalCatalogServer() {
  std::string uri = qvnx::directory::ReadLdapSettings().server_uri;
  size_t scheme = uri.find("://");
  // A URI without "://" and an ldapi URI, which names a local socket, carry no usable host and
  // fall through to this computer's name.
  if (scheme != std::string::npos && !qvnx::base::StartsWithNoCase(uri, "ldapi")) {
    std::string rest = uri.substr(scheme + 3);
    // The path is cut first, then the port: "dc1:389/x" becomes "dc1:389" and then "dc1". A
    // bracketed IPv6 host is taken from between its brackets instead, because its own colons would
    // break the split at the port.
    rest = rest.substr(0, rest.find('/'));
    if (!rest.empty() && rest.front() == '[') return rest.substr(1, rest.find(']') - 1);
    return rest.substr(0, rest.find(':'));
  }
  // Zeroed, and passed with one byte less than its size, so the text stays terminated even if the
  // host name is cut off.
  char host[256] = {};
  ::gethostname(host, sizeof(host) - 1);
  return host;
}

std::string FullyQualifiedHostName() {
  char host[256] = {};
  ::gethostname(host, sizeof(host) - 1);
  std::string name = host;
  addrinfo hints{};
  hints.ai_flags = AI_CANONNAME;
  addrinfo* info = nullptr;
  // If the resolver fails or gives no canonical name, the plain host name is kept, so a missing
  // DNS entry does not stop the logon here.
  if (::getaddrinfo(host, nullptr, &hints, &info) == 0 && info != nullptr) {
    if (info->ai_canonname != nullptr) name = info->ai_canonname;
    ::freeaddrinfo(info);
  }
  return name.substr(0, 255);
}

}  // namespace

HRESULT BuildGatewayProfileName(const std::string& serviceName, size_t size, std::string& name) {
  // Cleared first, so a failure leaves an empty name rather than an old one.
  name.clear();
  // FILETIME: 100-ns ticks since 1601.
  const uint64_t unix100ns = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                       std::chrono::system_clock::now().time_since_epoch())
                                                       .count()) /
                             100;
  const uint64_t ft = unix100ns + 116444736000000000ULL;
  // The process id and the two halves of the time give 24 hex digits, which keeps names apart
  // between processes and runs. At the Unix epoch the time part would be 019db1ded53e8000. With
  // the separating space the suffix takes 25 characters, so a size of 261 leaves room for a
  // service name of up to 235.
  std::string text = qvnx::base::Format("%s %08x%08x%08x", serviceName.c_str(), static_cast<uint32_t>(::getpid()),
                                        static_cast<uint32_t>(ft >> 32), static_cast<uint32_t>(ft));
  if (size == 0 || text.size() >= size) return E_FAIL;
  name = std::move(text);
  return S_OK;
}

// The result reads the other way round from the name: E_ACCESSDENIED says the profile is there,
// S_OK that it is not. Other failures mean the table could not be read.
HRESULT ProfileExists(mapi::ProfAdmin& admin, const std::string& name) {
  std::shared_ptr<mapi::Table> table;
  HRESULT hr = admin.GetProfileTable(0, table);
  if (FAILED(hr)) return hr;
  mapi::RowSet rows;
  std::vector<mapi::PropTag> columns{mapi::PR_DISPLAY_NAME};
  hr = mapi::HrQueryAllRows(*table, &columns, nullptr, 0, rows);
  if (FAILED(hr)) return hr;
  for (const mapi::PropList& row : rows) {
    const mapi::PropValue* v = mapi::FindProp(row, mapi::PR_DISPLAY_NAME);
    // Compared without regard to case, so names that differ only in case count as the same
    // profile.
    if (v != nullptr && qvnx::base::EqualsNoCase(v->s, name)) return E_ACCESSDENIED;
  }
  return S_OK;
}

HRESULT HrCreateGatewayProfile(const std::string& serviceName, const std::string& profileName) {
  Trace("In HrCreateGatewayProfile");
  if (qvnx::service::ServiceKeyPath(serviceName, "Parameters").size() > 260) return E_FAIL;
  Trace("HrCreateGatewayProfile LOC1");
  std::string homeDsa, siteDn, objectGuid, commonName;
  Trace("HrCreateGatewayProfile LOC2");
  HRESULT hr = ReadParameter(serviceName, "HomeDSA", homeDsa);
  Trace("HrCreateGatewayProfile LOC3");
  // Each read is skipped once one has failed, so the start-up event names the first bad parameter
  // and is not overwritten by a later one.
  if (SUCCEEDED(hr)) hr = ReadParameter(serviceName, "SiteDN", siteDn);
  Trace("HrCreateGatewayProfile LOC4");
  if (SUCCEEDED(hr)) hr = ReadParameter(serviceName, "ObjectGUID", objectGuid);
  if (FAILED(hr)) return hr;
  Trace("HrCreateGatewayProfile LOC5");
  // Checked before any profile exists, so a service registered with another identifier is refused
  // without leaving anything behind.
  if (!qvnx::base::EqualsNoCase(objectGuid, kGatewayObjectGuid)) {
    return FailStartup(E_FAIL, "the Parameters value ObjectGUID of the service is not " +
                                   std::string(kGatewayObjectGuid));
  }
  Trace("HrCreateGatewayProfile LOC6");
  hr = ReadParameter(serviceName, "CommonName", commonName);
  if (FAILED(hr)) return hr;

  Trace("HrCreateGatewayProfile LOC7");
  std::shared_ptr<mapi::ProfAdmin> admin;
  hr = mapi::MAPIAdminProfiles(0, admin);
  if (FAILED(hr)) return hr;
  Trace("HrCreateGatewayProfile LOC8");
  hr = admin->CreateProfile(profileName, "", 0);
  // The creation error does not tell why it failed, so the profile table is asked. E_ACCESSDENIED
  // goes back only when the name is really taken, and the logon then carries on with that profile;
  // every other cause becomes E_FAIL.
  if (FAILED(hr)) return ProfileExists(*admin, profileName) == E_ACCESSDENIED ? E_ACCESSDENIED : E_FAIL;
  Trace("HrCreateGatewayProfile LOC9");
  // Must come before CreateMsgService, which looks the service up in MAPISVC.INF by name.
  hr = WriteGatewayProfileService(siteDn, commonName, homeDsa);
  if (FAILED(hr)) return FailStartup(hr, "the gateway profile service could not be written to MAPISVC.INF");
  Trace("HrCreateGatewayProfile LOC10");
  std::shared_ptr<mapi::ServiceAdmin> services;
  hr = admin->AdminServices(profileName, "", 0, services);
  if (FAILED(hr)) return hr;
  Trace("HrCreateGatewayProfile LOC11");
  hr = services->CreateMsgService(std::string(mapi::kGatewayServiceName), "Exchange Access for EDK Gateways", 0);
  if (FAILED(hr)) return hr;
  Trace("HrCreateGatewayProfile LOC12");
  Trace("HrCreateGatewayProfile LOC13");
  // The service stays described in its own sections, but is no longer offered to other profiles.
  hr = RemoveProfileKey(MapiSystemDirectory() / "MAPISVC.INF", "Services", "MSEMS_EdkGateway");
  if (FAILED(hr)) return hr;
  Trace("HrCreateGatewayProfile LOC14");
  return S_OK;
}

// Writes two sections with different servers: the directory section gets the host of the directory
// server, the global section this computer's full name. The first failing write ends the work, and
// what was written before it stays in the profile.
HRESULT SetGatewayProfileSections(const std::string& profileName) {
  std::shared_ptr<mapi::ProfAdmin> admin;
  HRESULT hr = mapi::MAPIAdminProfiles(0, admin);
  if (FAILED(hr)) return hr;
  std::shared_ptr<mapi::ServiceAdmin> services;
  hr = admin->AdminServices(profileName, "", 0, services);
  if (FAILED(hr)) return hr;
  const std::string gcServer = GlobalCatalogServer();
  {
    std::shared_ptr<mapi::ProfSect> section;
    hr = services->OpenProfileSection(kDirectoryProviderSection, mapi::MAPI_MODIFY, section);
    if (SUCCEEDED(hr)) hr = section->SetProps({mapi::PropValue::String(mapi::PR_PROFILE_HOME_SERVER, gcServer)});
    if (SUCCEEDED(hr)) hr = section->SetProps({mapi::PropValue::Long(kPrProfileUnresolvedName, 1)});
    if (FAILED(hr)) return hr;
  }
  std::shared_ptr<mapi::ProfSect> global;
  hr = services->OpenProfileSection(kGlobalProfileSection, mapi::MAPI_MODIFY, global);
  if (SUCCEEDED(hr)) hr = global->SetProps({mapi::PropValue::Long(kPrProfileConnectFlags, 9)});
  if (SUCCEEDED(hr)) hr = global->SetProps({mapi::PropValue::Long(kPrProfileRpcTimeout, 3000)});
  if (SUCCEEDED(hr)) {
    hr = global->SetProps({mapi::PropValue::String(mapi::PR_PROFILE_HOME_SERVER, FullyQualifiedHostName())});
  }
  return hr;
}

// The logon calls this while MAPI is still initialised and ignores the result, so a failed
// deletion leaves the profile in place without failing the logon.
HRESULT DeleteGatewayProfile(const std::string& profileName) {
  std::shared_ptr<mapi::ProfAdmin> admin;
  HRESULT hr = mapi::MAPIAdminProfiles(0, admin);
  if (FAILED(hr)) return hr;
  return admin->DeleteProfile(profileName, 0);
}
