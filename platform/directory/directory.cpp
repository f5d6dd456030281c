// Binding paths to objects and searches through the process-wide provider.

#include "platform/directory/directory.h"

#include <mutex>

#include "platform/directory/backend.h"
#include "platform/directory/bound_object.h"
#include "platform/directory/bound_search.h"
#include "platform/directory/dn.h"
#include "platform/directory/ldap_directory.h"

namespace qvnx::directory {

namespace {

// Guards g_provider; held only to read, create or swap the pointer, not during a connect or a
// request.
std::mutex g_mutex;
std::shared_ptr<Provider> g_provider;

// Creates the LDAP provider on first need, under the lock, so that two threads cannot each make
// one. The returned shared_ptr keeps the provider alive for the caller even if SetProvider
// replaces it meanwhile.
std::shared_ptr<Provider> CurrentProvider() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_provider) g_provider = MakeLdapProvider(ReadLdapSettings());
  return g_provider;
}

enum class Probe { kObjectMustExist, kNone };

// Parses the path, connects, and (kObjectMustExist) checks that the object exists.
[[nodiscard]] HRESULT Bind(std::string_view path, Probe check, AdsPath& parsed, std::shared_ptr<Session>& session) {
  ClearExtendedError();
  HRESULT hr = ParseAdsPath(path, parsed);
  if (FAILED(hr)) return hr;
  std::shared_ptr<Provider> provider = CurrentProvider();
  hr = provider->Connect(parsed.server, session);
  if (FAILED(hr) || check == Probe::kNone) return hr;
  Entry probe;
  // In LDAP the attribute list "1.1" asks for no attributes, so this read only tests that the
  // object exists.
  hr = session->Read(parsed.dn, {"1.1"}, probe);
  // A cached connection the server has closed meanwhile (idle time-out, restart) is replaced once.
  if (hr == LdapResultToHResult(ldap_rc::kServerDown)) {
    // Overwrites session, so the caller receives the new connection. If this try fails too, its
    // result is returned.
    hr = provider->Connect(parsed.server, session);
    if (SUCCEEDED(hr)) hr = session->Read(parsed.dn, {"1.1"}, probe);
  }
  return hr;
}

[[nodiscard]] HRESULT OpenSearchBound(std::string_view path, Probe check, std::unique_ptr<DirectorySearch>& out) {
  AdsPath parsed;
  std::shared_ptr<Session> session;
  HRESULT hr = Bind(path, check, parsed, session);
  if (FAILED(hr)) return hr;
  out = std::make_unique<BoundSearch>(std::move(session), parsed.server, parsed.dn);
  return S_OK;
}

}  // namespace

HRESULT OpenObject(std::string_view path, std::unique_ptr<DirectoryObject>& out) {
  AdsPath parsed;
  std::shared_ptr<Session> session;
  HRESULT hr = Bind(path, Probe::kObjectMustExist, parsed, session);
  if (FAILED(hr)) return hr;
  out = std::make_unique<BoundObject>(std::move(session), parsed.server, parsed.dn);
  return S_OK;
}

HRESULT OpenSearch(std::string_view path, std::unique_ptr<DirectorySearch>& out) {
  return OpenSearchBound(path, Probe::kObjectMustExist, out);
}

HRESULT OpenSearchUnverified(std::string_view path, std::unique_ptr<DirectorySearch>& out) {
  return OpenSearchBound(path, Probe::kNone, out);
}

void SetProvider(std::shared_ptr<Provider> provider) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_provider = std::move(provider);
}

ScopedProvider::ScopedProvider(std::shared_ptr<Provider> provider) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // May be null when no provider was needed yet; restoring null lets CurrentProvider make the
  // default one later.
  previous_ = std::move(g_provider);
  g_provider = std::move(provider);
}

// Puts back what the constructor found, so nested instances must end in reverse order of their
// creation.
ScopedProvider::~ScopedProvider() { SetProvider(std::move(previous_)); }

}  // namespace qvnx::directory
