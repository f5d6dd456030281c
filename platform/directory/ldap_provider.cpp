// The LDAP provider: sessions cached per server URI, and the start of their searches.

#include <map>
#include <mutex>

#include "platform/base/cp1252.h"
#include "platform/directory/ldap_directory.h"
#include "platform/directory/ldap_rows.h"
#include "platform/directory/ldap_session.h"

namespace qvnx::directory {

namespace {

// The subtree case leaves the switch for the final return, so a value outside the enumerators also
// searches the whole subtree.
int LdapScope(SearchScope scope) {
  switch (scope) {
    case SearchScope::kBase:
      return LDAP_SCOPE_BASE;
    case SearchScope::kOneLevel:
      return LDAP_SCOPE_ONELEVEL;
    case SearchScope::kSubtree:
      break;
  }
  return LDAP_SCOPE_SUBTREE;
}

class LdapProvider : public Provider {
 public:
  explicit LdapProvider(LdapSettings settings) : settings_(std::move(settings)) {}

  HRESULT Connect(const std::string& server, std::shared_ptr<Session>& out) override {
    std::string uri = server.empty() ? settings_.server_uri : "ldap://" + server;
    // Held across Open, so threads asking for one URI share a single bind; a slow connect also
    // delays callers for other URIs.
    std::lock_guard<std::mutex> lock(mutex_);
    // A reference to the map's slot, created null on first use; a failed Open leaves it unchanged,
    // so the next call tries again.
    std::shared_ptr<LdapSession>& cached = sessions_[uri];
    if (!cached || !cached->alive()) {
      std::shared_ptr<LdapSession> fresh;
      HRESULT hr = LdapSession::Open(settings_, uri, fresh);
      if (FAILED(hr)) return hr;
      cached = std::move(fresh);
    }
    ClearExtendedError();
    out = cached;
    return S_OK;
  }

 private:
  LdapSettings settings_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<LdapSession>> sessions_;
};

}  // namespace

HRESULT LdapSession::Search(const std::string& base, const SearchPreferences& prefs, const FilterNode& filter,
                            const std::vector<std::string>& names, std::unique_ptr<RowSource>& out) {
  // The rows share ownership of this session, which keeps it open for them after the cache has
  // replaced it.
  auto rows = std::make_unique<LdapRows>(shared_from_this(), base::AnsiToUtf8(base), LdapScope(prefs.scope),
                                         base::AnsiToUtf8(FormatFilter(filter)), names, prefs.page_size);
  HRESULT hr = rows->Start(prefs.read_ahead);
  if (FAILED(hr)) return hr;
  out = std::move(rows);
  return S_OK;
}

std::shared_ptr<Provider> MakeLdapProvider(const LdapSettings& settings) {
  return std::make_shared<LdapProvider>(settings);
}

}  // namespace qvnx::directory
