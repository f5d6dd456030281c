// The LDAP provider: sessions cached per server URI, and the paged row source of searches.

#include <deque>
#include <map>
#include <mutex>

#include "platform/base/cp1252.h"
#include "platform/directory/ldap_directory.h"
#include "platform/directory/ldap_session.h"

namespace qvnx::directory {

namespace {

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

// Rows of one search: a page is requested when the rows of the previous one are used up. A failure
// after some rows were returned comes after those rows.
class LdapRows : public RowSource {
 public:
  LdapRows(std::shared_ptr<LdapSession> session, std::string base, int scope, std::string filter,
           std::vector<std::string> names, int32_t page_size)
      : session_(std::move(session)), base_(std::move(base)), scope_(scope), filter_(std::move(filter)),
        names_(std::move(names)), page_size_(page_size) {}

  ~LdapRows() override {
    if (!cookie_.empty()) session_->AbandonPaged(base_, scope_, filter_, cookie_);
  }

  HRESULT Fetch() {
    std::vector<Entry> got;
    HRESULT hr = session_->SearchPage(base_, scope_, filter_, names_, page_size_, cookie_, got);
    for (Entry& e : got) rows_.push_back(std::move(e));
    if (page_size_ <= 0 || cookie_.empty()) more_ = false;
    if (FAILED(hr)) {
      more_ = false;
      if (rows_.empty()) return hr;
      deferred_ = hr;
    }
    return S_OK;
  }

  HRESULT Next(Entry& out) override {
    while (rows_.empty() && more_) {
      HRESULT hr = Fetch();
      if (FAILED(hr)) return hr;
    }
    if (rows_.empty()) {
      HRESULT hr = deferred_;
      deferred_ = S_ADS_NOMORE_ROWS;
      return hr;
    }
    out = std::move(rows_.front());
    rows_.pop_front();
    return S_OK;
  }

 private:
  std::shared_ptr<LdapSession> session_;
  std::string base_;
  int scope_;
  std::string filter_;
  std::vector<std::string> names_;
  int32_t page_size_;
  std::string cookie_;
  std::deque<Entry> rows_;
  bool more_ = true;
  HRESULT deferred_ = S_ADS_NOMORE_ROWS;
};

class LdapProvider : public Provider {
 public:
  explicit LdapProvider(LdapSettings settings) : settings_(std::move(settings)) {}

  HRESULT Connect(const std::string& server, std::shared_ptr<Session>& out) override {
    std::string uri = server.empty() ? settings_.server_uri : "ldap://" + server;
    std::lock_guard<std::mutex> lock(mutex_);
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

HRESULT LdapSession::Search(const std::string& base, SearchScope scope, const FilterNode& filter,
                            const std::vector<std::string>& names, int32_t page_size,
                            std::unique_ptr<RowSource>& out) {
  auto rows = std::make_unique<LdapRows>(shared_from_this(), base::AnsiToUtf8(base), LdapScope(scope),
                                         base::AnsiToUtf8(FormatFilter(filter)), names, page_size);
  HRESULT hr = rows->Fetch();
  if (FAILED(hr)) return hr;
  out = std::move(rows);
  return S_OK;
}

std::shared_ptr<Provider> MakeLdapProvider(const LdapSettings& settings) {
  return std::make_shared<LdapProvider>(settings);
}

}  // namespace qvnx::directory
