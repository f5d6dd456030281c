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

// libldap reads each message from the socket with two or three small reads of its own; liblber's
// read-ahead layer under it (and under TLS, which sits above the socket's own layer) takes whatever
// the server sent in one read. libldap asks the layers whether data is waiting before it polls.
void ReadAheadOnSocket(LDAP* ld) {
  Sockbuf* sb = nullptr;
  if (ldap_get_option(ld, LDAP_OPT_SOCKBUF, &sb) == LDAP_OPT_SUCCESS && sb != nullptr) {
    ber_sockbuf_add_io(sb, &ber_sockbuf_io_readahead, LBER_SBIOD_LEVEL_PROVIDER, nullptr);
  }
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
  ReadAheadOnSocket(ld);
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

Entry LdapSession::ToEntry(LDAPMessage* msg, size_t expected) {
  // One pass over the entry's encoding: the name, then each attribute with its values (which point
  // into the message; asking for each attribute's values by name would scan the entry again).
  Entry entry;
  entry.attributes.reserve(expected);
  BerElement* ber = nullptr;
  berval name{0, nullptr};
  if (ldap_get_dn_ber(ld_, msg, &ber, &name) != LDAP_SUCCESS) {
    if (ber) ber_free(ber, 0);
    return entry;
  }
  std::string text = base::Utf8ToAnsi(std::string_view(name.bv_val, name.bv_len));
  if (!NormalizeDn(text, entry.dn)) entry.dn = std::move(text);
  BerVarray vals = nullptr;
  while (ldap_get_attribute_ber(ld_, msg, ber, &name, &vals) == LDAP_SUCCESS && name.bv_val != nullptr) {
    Attribute& attr = entry.attributes.emplace_back();
    attr.name.assign(name.bv_val, name.bv_len);
    const ValueType type = schema_.TypeOf(attr.name);
    for (BerVarray v = vals; v != nullptr && v->bv_val != nullptr; ++v) {
      attr.values.push_back(DecodeValue(type, v->bv_val, v->bv_len));
    }
    ber_memfree(vals);
    vals = nullptr;
  }
  ber_memfree(vals);
  ber_free(ber, 0);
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

namespace {

// Room for the attributes asked for and the ones the layer adds (CompleteEntry), so that the list is
// not grown attribute by attribute; nothing to go by when all are asked for.
size_t ExpectedAttributes(const std::vector<std::string>& names) { return names.empty() ? 0 : names.size() + 2; }

// The paged-results control asking for the page after `cookie` (the first page when it is empty).
int MakePageControl(LDAP* ld, int32_t page_size, std::string& cookie, LDAPControl** out) {
  berval ck{static_cast<ber_len_t>(cookie.size()), cookie.data()};
  return ldap_create_page_control(ld, page_size, cookie.empty() ? nullptr : &ck, 0, out);
}

// The cookie of the next page from a paged search's result (`res` holds the result message); left
// empty after the last page. Returns the result code the message carries.
int TakeCookie(LDAP* ld, LDAPMessage* res, std::string& cookie) {
  cookie.clear();
  LDAPControl** returned = nullptr;
  int err = LDAP_SUCCESS;
  const int parsed = ldap_parse_result(ld, res, &err, nullptr, nullptr, nullptr, &returned, 0);
  if (parsed != LDAP_SUCCESS) return parsed;
  if (LDAPControl* pr = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, returned, nullptr)) {
    ber_int_t count = 0;
    berval next{0, nullptr};
    if (ldap_parse_pageresponse_control(ld, pr, &count, &next) == LDAP_SUCCESS && next.bv_val != nullptr) {
      cookie.assign(next.bv_val, next.bv_len);
      ber_memfree(next.bv_val);
    }
  }
  ldap_controls_free(returned);
  return err;
}

}  // namespace

int LdapSession::RunPage(const std::string& base, int scope, const std::string& filter,
                         const std::vector<std::string>& names, bool paged, int32_t page_size,
                         std::string& cookie, std::vector<Entry>* entries) {
  LDAPControl* page = nullptr;
  if (paged) {
    int rc = MakePageControl(ld_, page_size, cookie, &page);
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
        entries->push_back(ToEntry(e, ExpectedAttributes(names)));
      }
    }
    if (paged) TakeCookie(ld_, res, cookie);
    ldap_msgfree(res);
  }
  return rc;
}

HRESULT LdapSession::StreamPage(const std::string& base, int scope, const std::string& filter,
                                const std::vector<std::string>& names, int32_t page_size, std::string& cookie,
                                const std::function<void(Entry&&)>& take) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureSchema();
  LDAPControl* page = nullptr;
  int rc = MakePageControl(ld_, page_size, cookie, &page);
  cookie.clear();
  if (rc != LDAP_SUCCESS) return Finish(rc);
  LDAPControl* ctrls[] = {page, nullptr};
  CStrings attrs(names);
  int msgid = 0;
  rc = ldap_search_ext(ld_, base.c_str(), scope, filter.c_str(), attrs.get(), 0, ctrls, nullptr, nullptr,
                       LDAP_NO_LIMIT, &msgid);
  ldap_control_free(page);
  // Each message as it comes: the server writes the next entries while this one is converted.
  while (rc == LDAP_SUCCESS) {
    timeval tv{static_cast<time_t>(settings_.timeout_seconds), 0};
    LDAPMessage* msg = nullptr;
    const int type = ldap_result(ld_, msgid, LDAP_MSG_ONE, settings_.timeout_seconds > 0 ? &tv : nullptr, &msg);
    if (type == LDAP_RES_SEARCH_ENTRY) {
      take(ToEntry(msg, ExpectedAttributes(names)));
    } else if (type == LDAP_RES_SEARCH_RESULT) {
      rc = TakeCookie(ld_, msg, cookie);
      ldap_msgfree(msg);
      break;
    } else if (type == 0) {
      ldap_abandon_ext(ld_, msgid, nullptr, nullptr);
      rc = LDAP_TIMEOUT;
    } else if (type < 0) {
      ldap_get_option(ld_, LDAP_OPT_RESULT_CODE, &rc);
      if (rc == LDAP_SUCCESS) rc = LDAP_OTHER;
    }
    ldap_msgfree(msg);  // an entry, or a reference (left out, as the whole-page reads do)
  }
  return Finish(rc);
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
