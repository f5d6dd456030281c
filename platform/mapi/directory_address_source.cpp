#include "platform/mapi/directory_address_source.h"

#include <mutex>

#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/directory/directory.h"
#include "platform/directory/filter.h"
#include "platform/directory/ldap_settings.h"
#include "platform/mapi/mapi_types.h"

namespace qvnx::mapi {

namespace {

namespace dir = qvnx::directory;

const std::vector<std::string>& Attributes() {
  static const std::vector<std::string> names = {"displayName", "legacyExchangeDN", "mailNickname",
                                                 "mail",        "proxyAddresses",   "objectClass"};
  return names;
}

thread_local std::string t_unanswered;

[[nodiscard]] bool NotAnswered(HRESULT hr) {
  if (HRESULT_FACILITY(hr) != FACILITY_WIN32) return false;
  const uint32_t code = HRESULT_CODE(hr);
  return code == dir::ERROR_DS_SERVER_DOWN || code == dir::ERROR_CONNECTION_REFUSED ||
         code == dir::ERROR_DS_UNAVAILABLE || code == dir::ERROR_DS_BUSY || code == ERROR_TIMEOUT;
}

// The address book's code for a failed look-up; a directory that does not answer is remembered, with
// the server and the directory layer's own text for the error, for LastUnansweredDirectory.
[[nodiscard]] HRESULT MapFailure(HRESULT hr) {
  if (!NotAnswered(hr)) return E_FAIL;
  uint32_t code = 0;
  std::string text, provider;
  if (!dir::GetLastExtendedError(code, text, provider) || text.empty()) text = "no answer";
  t_unanswered = dir::ReadLdapSettings().server_uri + ": " + text +
                 base::Format(", error 0x%08lx", static_cast<unsigned long>(static_cast<uint32_t>(hr)));
  return MAPI_E_END_OF_SESSION;
}

std::string FirstText(dir::SearchResult& row, std::string_view name) {
  std::vector<dir::Value> values;
  if (FAILED(row.GetColumn(name, values)) || values.empty()) return {};
  return values[0].text;
}

AbEntry ReadRow(dir::SearchResult& row) {
  AbEntry e;
  e.display_name = FirstText(row, "displayName");
  e.legacy_dn = FirstText(row, "legacyExchangeDN");
  e.alias = FirstText(row, "mailNickname");
  e.smtp_address = FirstText(row, "mail");
  std::vector<dir::Value> values;
  if (SUCCEEDED(row.GetColumn("proxyAddresses", values)))
    for (const dir::Value& v : values) e.proxy_addresses.push_back(v.text);
  if (SUCCEEDED(row.GetColumn("objectClass", values))) {
    for (const dir::Value& v : values) {
      if (base::EqualsNoCase(v.text, "group")) e.kind = AbEntryKind::kGroup;
      else if (base::EqualsNoCase(v.text, "contact")) e.kind = AbEntryKind::kContact;
    }
  }
  return e;
}

class DirectoryAddressSource final : public AddressSource {
 public:
  HRESULT FindByName(std::string_view name, bool exact, std::vector<AbEntry>& out) override {
    if (name.empty()) {
      out.clear();
      return S_OK;
    }
    std::string filter = exact ? dir::EqualityFilter("displayName", name) : dir::AnrFilter(name);
    HRESULT hr = Search(filter, out);
    if (SUCCEEDED(hr) && exact) Keep(out, [&](const AbEntry& e) { return MatchesName(e, name, true); });
    return hr;
  }

  // One equality filter for the proxy, answered from the equality index: proxyAddresses compare without
  // regard to case (as in Active Directory), so a search key's upper-cased text finds the value however
  // it is stored.
  HRESULT FindByProxy(std::string_view type, std::string_view address, std::vector<AbEntry>& out) override {
    std::string filter = "(|" + dir::EqualityFilter("proxyAddresses", std::string(type) + ":" + std::string(address));
    if (base::EqualsNoCase(type, "EX")) filter += dir::EqualityFilter("legacyExchangeDN", address);
    if (base::EqualsNoCase(type, "SMTP")) filter += dir::EqualityFilter("mail", address);
    filter += ")";
    HRESULT hr = Search(filter, out);
    if (SUCCEEDED(hr)) Keep(out, [&](const AbEntry& e) { return MatchesProxy(e, type, address); });
    return hr;
  }

  HRESULT FindByLegacyDn(std::string_view dn, std::vector<AbEntry>& out) override {
    HRESULT hr = Search(dir::EqualityFilter("legacyExchangeDN", dn), out);
    if (SUCCEEDED(hr)) Keep(out, [&](const AbEntry& e) { return base::EqualsNoCase(e.legacy_dn, dn); });
    return hr;
  }

 private:
  template <typename Pred>
  static void Keep(std::vector<AbEntry>& entries, Pred keep) {
    std::vector<AbEntry> kept;
    for (AbEntry& e : entries)
      if (keep(e)) kept.push_back(std::move(e));
    entries = std::move(kept);
  }

  // The default naming context, read from the rootDSE once and kept until a search fails.
  HRESULT NamingContext(std::string& out) {
    {
      std::lock_guard<std::mutex> g(mu_);
      out = naming_context_;
    }
    if (!out.empty()) return S_OK;
    std::unique_ptr<dir::DirectoryObject> root;
    HRESULT hr = dir::OpenObject("LDAP://rootDSE", root);
    dir::Value value;
    if (SUCCEEDED(hr)) hr = root->Get("defaultNamingContext", value);
    if (FAILED(hr)) return hr;
    out = value.text;
    std::lock_guard<std::mutex> g(mu_);
    naming_context_ = out;
    return S_OK;
  }

  // Mail-enabled objects under the default naming context that match `filter`.
  HRESULT Search(const std::string& filter, std::vector<AbEntry>& out) {
    out.clear();
    HRESULT hr = SearchUnder(filter, out);
    if (SUCCEEDED(hr)) t_unanswered.clear();
    if (FAILED(hr)) {
      std::lock_guard<std::mutex> g(mu_);
      naming_context_.clear();  // read again with the next search (the directory may have been replaced)
    }
    return hr;
  }

  HRESULT SearchUnder(const std::string& filter, std::vector<AbEntry>& out) {
    std::string naming_context;
    HRESULT hr = NamingContext(naming_context);
    if (FAILED(hr)) return MapFailure(hr);
    const std::string path = "LDAP://" + naming_context;
    hr = SearchOnce(path, filter, out);
    // A connection the server closed meanwhile (idle time-out, restart) is replaced once.
    if (hr == dir::LdapResultToHResult(dir::ldap_rc::kServerDown)) hr = SearchOnce(path, filter, out);
    return FAILED(hr) ? MapFailure(hr) : S_OK;
  }

  // One search of the naming context (known to exist: the base is not read first).
  static HRESULT SearchOnce(const std::string& path, const std::string& filter, std::vector<AbEntry>& out) {
    out.clear();
    std::unique_ptr<dir::DirectorySearch> search;
    HRESULT hr = dir::OpenSearchUnverified(path, search);
    if (FAILED(hr)) return hr;
    search->SetSearchPreferences({dir::SearchScope::kSubtree, 200});
    std::unique_ptr<dir::SearchResult> rows;
    hr = search->ExecuteSearch(dir::AndFilter({"(legacyExchangeDN=*)", filter}), Attributes(), rows);
    if (FAILED(hr)) return hr;
    while ((hr = rows->GetNextRow()) == S_OK) out.push_back(ReadRow(*rows));
    if (FAILED(hr)) {
      out.clear();
      return hr;
    }
    return S_OK;
  }

  std::mutex mu_;
  std::string naming_context_;  // guarded by mu_
};

}  // namespace

std::shared_ptr<AddressSource> MakeDirectoryAddressSource() { return std::make_shared<DirectoryAddressSource>(); }

std::string LastUnansweredDirectory() { return t_unanswered; }

}  // namespace qvnx::mapi
