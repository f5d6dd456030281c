// One libldap connection: connect and bind, and the primitive operations of backend.h. Every
// request runs under the session's lock, so that the diagnostic message read after it is its own.

#include "platform/directory/ldap_session.h"

#include <signal.h>
#include <sys/time.h>

#include <mutex>

#include "platform/base/cp1252.h"
#include "platform/base/files.h"
#include "platform/base/strings.h"
#include "platform/directory/dn.h"

namespace qvnx::directory {

namespace {

// A NULL-terminated char* array over owned strings.
class CStrings {
 public:
  explicit CStrings(const std::vector<std::string>& items) : items_(items) {
    for (std::string& s : items_) ptrs_.push_back(s.data());
    ptrs_.push_back(nullptr);
  }
  char** get() { return items_.empty() ? nullptr : ptrs_.data(); }

 private:
  std::vector<std::string> items_;
  std::vector<char*> ptrs_;
};

// The LDAPMod array of a modify or add request, owning everything it points to.
class Mods {
 public:
  explicit Mods(size_t count) { entries_.reserve(count); }

  void Add(int op, const std::string& name, const std::vector<Value>& values) {
    Item& item = entries_.emplace_back();
    item.name = name;
    for (const Value& v : values) item.data.push_back(EncodeValue(v));
    for (std::string& d : item.data) item.bervals.push_back(berval{static_cast<ber_len_t>(d.size()), d.data()});
    item.mod.mod_op = op | LDAP_MOD_BVALUES;
  }

  bool empty() const { return entries_.empty(); }

  LDAPMod** get() {
    ptrs_.clear();
    for (Item& item : entries_) {
      item.ptrs.clear();
      for (berval& b : item.bervals) item.ptrs.push_back(&b);
      item.ptrs.push_back(nullptr);
      item.mod.mod_type = item.name.data();
      item.mod.mod_bvalues = item.ptrs.data();
      ptrs_.push_back(&item.mod);
    }
    ptrs_.push_back(nullptr);
    return ptrs_.data();
  }

 private:
  struct Item {
    std::string name;
    std::vector<std::string> data;
    std::vector<berval> bervals;
    std::vector<berval*> ptrs;
    LDAPMod mod{};
  };
  std::vector<Item> entries_;
  std::vector<LDAPMod*> ptrs_;
};

// The LDAPMod array of a modify request: kClear replaces with no values (which removes the attribute
// and is no error when it is absent); appends and deletes without values are left out.
Mods ModifyMods(const std::vector<AttributeChange>& changes) {
  Mods mods(changes.size());
  for (const AttributeChange& c : changes) {
    switch (c.op) {
      case PropertyOp::kClear:
        mods.Add(LDAP_MOD_REPLACE, c.name, {});
        break;
      case PropertyOp::kUpdate:
        mods.Add(LDAP_MOD_REPLACE, c.name, c.values);
        break;
      case PropertyOp::kAppend:
        if (!c.values.empty()) mods.Add(LDAP_MOD_ADD, c.name, c.values);
        break;
      case PropertyOp::kDelete:
        if (!c.values.empty()) mods.Add(LDAP_MOD_DELETE, c.name, c.values);
        break;
    }
  }
  return mods;
}

// The LDAPMod array of an add request: the attributes that have values.
Mods AddMods(const std::vector<Attribute>& attributes) {
  Mods mods(attributes.size());
  for (const Attribute& a : attributes) {
    if (!a.values.empty()) mods.Add(LDAP_MOD_ADD, a.name, a.values);
  }
  return mods;
}

bool LostConnection(int rc) { return rc == LDAP_SERVER_DOWN || rc == LDAP_CONNECT_ERROR || rc == LDAP_TIMEOUT; }

// The root entry answers the naming contexts of the settings when the server publishes none.
void AddNamingContextFallbacks(const LdapSettings& settings, Entry& entry) {
  const std::pair<const char*, const std::string*> fallbacks[] = {
      {"defaultNamingContext", &settings.default_naming_context},
      {"configurationNamingContext", &settings.configuration_naming_context},
  };
  for (const auto& [name, value] : fallbacks) {
    if (!value->empty() && FindAttribute(entry.attributes, name) == nullptr) {
      entry.attributes.push_back({name, {Value::String(*value)}});
    }
  }
}

// libldap writes to its sockets with plain send(): a server that went away would kill the process
// with SIGPIPE instead of failing the request. Ignore the signal unless someone handles it already.
void IgnoreSigpipeOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      sigaction(SIGPIPE, &ignore, nullptr);
    }
  });
}

}  // namespace

HRESULT LdapSession::Open(const LdapSettings& settings, const std::string& uri, std::shared_ptr<LdapSession>& out) {
  ClearExtendedError();
  IgnoreSigpipeOnce();
  LDAP* ld = nullptr;
  int rc = ldap_initialize(&ld, uri.c_str());
  if (rc != LDAP_SUCCESS || ld == nullptr) {
    SetExtendedError(LdapResultToWin32(LDAP_PARAM_ERROR), "The directory server address is not valid: " + uri);
    return LdapResultToHResult(LDAP_PARAM_ERROR);
  }
  int version = LDAP_VERSION3;
  ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
  ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
  timeval tv{static_cast<time_t>(settings.timeout_seconds), 0};
  ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &tv);
  ldap_set_option(ld, LDAP_OPT_TIMEOUT, &tv);
  std::shared_ptr<LdapSession> session(new LdapSession(ld, settings));

  std::lock_guard<std::mutex> lock(session->mutex_);
  switch (settings.bind_method) {
    case BindMethod::kExternal: {
      // An empty initial response (no authorization identity): the identity is the peer's own.
      char empty[] = "";
      berval response{0, empty};
      rc = ldap_sasl_bind_s(ld, nullptr, "EXTERNAL", &response, nullptr, nullptr, nullptr);
      break;
    }
    case BindMethod::kSimple: {
      std::string password;
      if (!base::ReadWholeFile(settings.password_file, password)) {
        SetExtendedError(LdapResultToWin32(LDAP_INVALID_CREDENTIALS), "The bind password file cannot be read.");
        return LdapResultToHResult(LDAP_INVALID_CREDENTIALS);
      }
      password = password.substr(0, password.find_first_of("\r\n"));
      berval cred{static_cast<ber_len_t>(password.size()), password.data()};
      std::string dn = base::AnsiToUtf8(settings.bind_dn);
      rc = ldap_sasl_bind_s(ld, dn.c_str(), LDAP_SASL_SIMPLE, &cred, nullptr, nullptr, nullptr);
      std::fill(password.begin(), password.end(), '\0');
      break;
    }
    case BindMethod::kAnonymous: {
      berval none{0, nullptr};
      rc = ldap_sasl_bind_s(ld, "", LDAP_SASL_SIMPLE, &none, nullptr, nullptr, nullptr);
      break;
    }
  }
  HRESULT hr = session->Finish(rc);
  if (FAILED(hr)) return hr;
  out = std::move(session);
  return S_OK;
}

LdapSession::~LdapSession() { ldap_unbind_ext_s(ld_, nullptr, nullptr); }

HRESULT LdapSession::Finish(int rc) {
  if (rc == LDAP_SUCCESS) {
    ClearExtendedError();
    return S_OK;
  }
  std::string text;
  if (rc > 0) {
    char* diag = nullptr;
    if (ldap_get_option(ld_, LDAP_OPT_DIAGNOSTIC_MESSAGE, &diag) == LDAP_OPT_SUCCESS && diag != nullptr) {
      text = base::Utf8ToAnsi(diag);
      ldap_memfree(diag);
    }
  }
  if (text.empty()) text = ldap_err2string(rc);
  if (LostConnection(rc)) dead_ = true;
  SetExtendedError(LdapResultToWin32(rc), text);
  return LdapResultToHResult(rc);
}

void LdapSession::EnsureSchema() {
  if (schema_loaded_) return;
  schema_.Load(ld_);
  schema_loaded_ = true;
}

Entry LdapSession::ToEntry(LDAPMessage* msg) {
  Entry entry;
  if (char* dn = ldap_get_dn(ld_, msg)) {
    std::string text = base::Utf8ToAnsi(dn);
    if (!NormalizeDn(text, entry.dn)) entry.dn = text;
    ldap_memfree(dn);
  }
  BerElement* ber = nullptr;
  for (char* a = ldap_first_attribute(ld_, msg, &ber); a != nullptr; a = ldap_next_attribute(ld_, msg, ber)) {
    Attribute attr{a, {}};
    ValueType type = schema_.TypeOf(a);
    if (berval** vals = ldap_get_values_len(ld_, msg, a)) {
      for (int i = 0; vals[i]; ++i) attr.values.push_back(DecodeValue(type, vals[i]->bv_val, vals[i]->bv_len));
      ldap_value_free_len(vals);
    }
    entry.attributes.push_back(std::move(attr));
    ldap_memfree(a);
  }
  if (ber) ber_free(ber, 0);
  return entry;
}

HRESULT LdapSession::Read(const std::string& dn, const std::vector<std::string>& names, Entry& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureSchema();
  CStrings attrs(names.empty() ? std::vector<std::string>{"*", "+"} : names);
  std::string base = base::AnsiToUtf8(dn);
  LDAPMessage* res = nullptr;
  int rc = ldap_search_ext_s(ld_, base.c_str(), LDAP_SCOPE_BASE, "(objectClass=*)", attrs.get(), 0, nullptr,
                             nullptr, nullptr, 1, &res);
  if (rc == LDAP_SUCCESS) {
    LDAPMessage* e = ldap_first_entry(ld_, res);
    if (e == nullptr) {
      rc = LDAP_NO_SUCH_OBJECT;
    } else {
      out = ToEntry(e);
      if (dn.empty()) AddNamingContextFallbacks(settings_, out);
    }
  }
  ldap_msgfree(res);
  return Finish(rc);
}

HRESULT LdapSession::Modify(const std::string& dn, const std::vector<AttributeChange>& changes) {
  Mods mods = ModifyMods(changes);
  std::lock_guard<std::mutex> lock(mutex_);
  if (mods.empty()) return Finish(LDAP_SUCCESS);
  std::string target = base::AnsiToUtf8(dn);
  return Finish(ldap_modify_ext_s(ld_, target.c_str(), mods.get(), nullptr, nullptr));
}

HRESULT LdapSession::Add(const std::string& dn, const std::vector<Attribute>& attributes) {
  Mods mods = AddMods(attributes);
  std::string target = base::AnsiToUtf8(dn);
  std::lock_guard<std::mutex> lock(mutex_);
  return Finish(ldap_add_ext_s(ld_, target.c_str(), mods.get(), nullptr, nullptr));
}

// The answer to a request sent with ldap_add_ext / ldap_modify_ext, taken when it is waited for.
class LdapPendingRequest : public PendingRequest {
 public:
  LdapPendingRequest(std::shared_ptr<LdapSession> session, int id) : session_(std::move(session)), id_(id) {}
  ~LdapPendingRequest() override {
    if (session_) session_->DropAnswer(id_);
  }
  HRESULT Wait() override {
    std::shared_ptr<LdapSession> session = std::move(session_);
    return session->TakeAnswer(id_);
  }

 private:
  std::shared_ptr<LdapSession> session_;
  int id_;
};

std::unique_ptr<PendingRequest> LdapSession::StartAdd(const std::string& dn, const std::vector<Attribute>& attributes) {
  Mods mods = AddMods(attributes);
  std::string target = base::AnsiToUtf8(dn);
  std::lock_guard<std::mutex> lock(mutex_);
  int id = 0;
  const int rc = ldap_add_ext(ld_, target.c_str(), mods.get(), nullptr, nullptr, &id);
  return Started(rc, id);
}

std::unique_ptr<PendingRequest> LdapSession::StartModify(const std::string& dn,
                                                         const std::vector<AttributeChange>& changes) {
  Mods mods = ModifyMods(changes);
  std::lock_guard<std::mutex> lock(mutex_);
  if (mods.empty()) return FinishedRequest(Finish(LDAP_SUCCESS));
  std::string target = base::AnsiToUtf8(dn);
  int id = 0;
  const int rc = ldap_modify_ext(ld_, target.c_str(), mods.get(), nullptr, nullptr, &id);
  return Started(rc, id);
}

std::unique_ptr<PendingRequest> LdapSession::Started(int rc, int id) {
  if (rc != LDAP_SUCCESS) return FinishedRequest(Finish(rc));
  return std::make_unique<LdapPendingRequest>(shared_from_this(), id);
}

HRESULT LdapSession::TakeAnswer(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // As ldap_add_ext_s and ldap_modify_ext_s take theirs: the session's time limit, and the
  // connection's error when no answer came.
  LDAPMessage* res = nullptr;
  if (ldap_result(ld_, id, LDAP_MSG_ALL, nullptr, &res) == -1 || res == nullptr) {
    int rc = LDAP_OTHER;
    ldap_get_option(ld_, LDAP_OPT_RESULT_CODE, &rc);
    return Finish(rc);
  }
  int err = LDAP_SUCCESS;
  const int rc = ldap_parse_result(ld_, res, &err, nullptr, nullptr, nullptr, nullptr, 1);
  return Finish(err != LDAP_SUCCESS ? err : rc);
}

void LdapSession::DropAnswer(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  LDAPMessage* res = nullptr;
  if (ldap_result(ld_, id, LDAP_MSG_ALL, nullptr, &res) > 0) ldap_msgfree(res);
}

HRESULT LdapSession::Remove(const std::string& dn) {
  std::string target = base::AnsiToUtf8(dn);
  std::lock_guard<std::mutex> lock(mutex_);
  return Finish(ldap_delete_ext_s(ld_, target.c_str(), nullptr, nullptr));
}

int LdapSession::RunPage(const std::string& base, int scope, const std::string& filter,
                         const std::vector<std::string>& names, bool paged, int32_t page_size,
                         std::string& cookie, std::vector<Entry>* entries) {
  LDAPControl* page = nullptr;
  if (paged) {
    berval ck{static_cast<ber_len_t>(cookie.size()), cookie.data()};
    int rc = ldap_create_page_control(ld_, page_size, cookie.empty() ? nullptr : &ck, 0, &page);
    if (rc != LDAP_SUCCESS) return rc;
  }
  LDAPControl* ctrls[] = {page, nullptr};
  CStrings attrs(names);
  LDAPMessage* res = nullptr;
  int rc = ldap_search_ext_s(ld_, base.c_str(), scope, filter.c_str(), attrs.get(), 0, paged ? ctrls : nullptr,
                             nullptr, nullptr, LDAP_NO_LIMIT, &res);
  if (page) ldap_control_free(page);
  cookie.clear();
  if (res != nullptr) {
    if (entries != nullptr) {
      for (LDAPMessage* e = ldap_first_entry(ld_, res); e != nullptr; e = ldap_next_entry(ld_, e)) {
        entries->push_back(ToEntry(e));
      }
    }
    LDAPControl** returned = nullptr;
    int err = 0;
    if (paged && ldap_parse_result(ld_, res, &err, nullptr, nullptr, nullptr, &returned, 0) == LDAP_SUCCESS) {
      if (LDAPControl* pr = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, returned, nullptr)) {
        ber_int_t count = 0;
        berval next{0, nullptr};
        if (ldap_parse_pageresponse_control(ld_, pr, &count, &next) == LDAP_SUCCESS && next.bv_val != nullptr) {
          cookie.assign(next.bv_val, next.bv_len);
          ber_memfree(next.bv_val);
        }
      }
      ldap_controls_free(returned);
    }
    ldap_msgfree(res);
  }
  return rc;
}

HRESULT LdapSession::SearchPage(const std::string& base, int scope, const std::string& filter,
                                const std::vector<std::string>& names, int32_t page_size, std::string& cookie,
                                std::vector<Entry>& entries) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureSchema();
  return Finish(RunPage(base, scope, filter, names, page_size > 0, page_size, cookie, &entries));
}

void LdapSession::AbandonPaged(const std::string& base, int scope, const std::string& filter, std::string cookie) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (dead_) return;
  RunPage(base, scope, filter, {"1.1"}, true, 0, cookie, nullptr);
}

}  // namespace qvnx::directory
