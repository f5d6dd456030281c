/*
 * Keeps a whole directory in memory and serves it through the Session interface with LDAP result
 * codes. Entries sit in one map under the key of their DN, and the tree is implied by comparing
 * DNs, not stored as links. One mutex guards the map, the root entry and the read-only flag: the
 * public operations take it, then call helpers that expect it to be held. MemoryDirectory is a
 * thin front that owns the store and gives the same one to each connection, so a change made
 * through one session is seen by the others.
 */
#include "platform/directory/memory_directory.h"

#include <algorithm>
#include <ctime>
#include <random>

#include "platform/base/files.h"
#include "platform/base/strings.h"
#include "platform/directory/dn.h"
#include "platform/directory/ldif.h"

namespace qvnx::directory {

namespace {

// The attributes that "*" leaves out and "+" brings in, as Select applies them.
bool IsOperational(std::string_view name) {
  return base::EqualsNoCase(name, "entryUUID") || base::EqualsNoCase(name, "modifyTimestamp") ||
         base::EqualsNoCase(name, "createTimestamp") || base::EqualsNoCase(name, "memberOf");
}

// Integers and booleans live in number, the rest in text; one text form lets values be compared
// across types, so integer 5 equals string "5".
std::string TextOf(const Value& v) {
  switch (v.type) {
    case ValueType::kInteger:
      return std::to_string(v.number);
    case ValueType::kBoolean:
      return v.number ? "TRUE" : "FALSE";
    default:
      return v.text;
  }
}

// Equality used when values are appended or deleted. "Sales" equals "SALES" for an ordinary
// attribute, but not for extensionName or when either side is an octet string.
bool SameValue(std::string_view attribute, const Value& a, const Value& b) {
  if (a.type == ValueType::kOctets || b.type == ValueType::kOctets || SchemaCaseExact(attribute)) {
    return TextOf(a) == TextOf(b);
  }
  return base::EqualsNoCase(TextOf(a), TextOf(b));
}

// UTC as fourteen digits and a "Z". Uses gmtime_r since gmtime shares one static buffer between
// threads.
std::string NowGeneralizedTime() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d%H%M%SZ", &tm);
  return buf;
}

// The generator is shared by all stores in the process, so it has a mutex of its own; a store's
// lock would not protect it from another store. The first draw fills the first three groups (8, 4
// and 4 digits), the second the last two (4 and 12).
std::string NewUuid() {
  static std::mt19937_64 rng{std::random_device{}()};
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  uint64_t a = rng(), b = rng();
  return base::Format("%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                      static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                      static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
}

// The parsed DN is kept beside the entry so that Search and Remove can compare depths and
// ancestors without parsing text for each entry.
struct Stored {
  Entry entry;
  Dn dn;
};

}  // namespace

// The mutex is not recursive, so a method that holds it must not call another one that locks. New
// helpers should follow Lookup and AddLocked and leave locking to their caller.
class MemoryStore : public Session {
 public:
  HRESULT Read(const std::string& dn, const std::vector<std::string>& names, Entry& out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The empty DN names the root entry, which is held apart from the map.
    if (dn.empty()) {
      out = Select(root_, names, true);
      return Done(0);
    }
    const Stored* s = Lookup(dn);
    if (s == nullptr) return Done(ldap_rc::kNoSuchObject);
    // Read passes true, so an empty name list also returns the operational attributes; Search
    // passes false.
    out = Select(WithMemberOf(s->entry), names, true);
    return Done(0);
  }

  HRESULT Modify(const std::string& dn, const std::vector<AttributeChange>& changes) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Stored* s = Lookup(dn);
    if (s == nullptr) return Done(ldap_rc::kNoSuchObject);
    if (read_only_) return Done(ldap_rc::kInsufficientAccess);
    // The changes are tried on a copy, so a failure in a later one leaves the stored entry
    // untouched by the earlier ones.
    std::vector<Attribute> attrs = s->entry.attributes;
    for (const AttributeChange& c : changes) {
      int rc = Apply(attrs, c);
      if (rc != 0) return Done(rc);
    }
    // Checked after the last change, so a request may delete objectClass and set it again, but may
    // not end without it.
    if (FindAttribute(attrs, "objectClass") == nullptr) return Done(ldap_rc::kObjectClassViolation);
    s->entry.attributes = std::move(attrs);
    Stamp(s->entry);
    return Done(0);
  }

  HRESULT Add(const std::string& dn, const std::vector<Attribute>& attributes) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return Done(AddLocked(dn, attributes));
  }

  HRESULT Remove(const std::string& dn) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Stored* s = Lookup(dn);
    if (s == nullptr) return Done(ldap_rc::kNoSuchObject);
    if (read_only_) return Done(ldap_rc::kInsufficientAccess);
    for (const auto& [key, other] : entries_) {
      // One RDN more and under this DN means a direct child, which blocks the removal.
      if (other.dn.size() == s->dn.size() + 1 && IsUnder(other.dn, s->dn)) return Done(ldap_rc::kNotAllowedOnNonLeaf);
    }
    entries_.erase(DnKey(s->dn));
    return Done(0);
  }

  // Defined further down, after VectorRows, because it needs that class complete.
  HRESULT Search(const std::string& base, const SearchPreferences& prefs, const FilterNode& filter,
                 const std::vector<std::string>& names, std::unique_ptr<RowSource>& out) override;

  // Does the work of Add; the caller holds the mutex. Nothing enters the map until every check has
  // passed.
  int AddLocked(const std::string& dn_text, const std::vector<Attribute>& attributes) {
    Dn dn;
    if (!ParseDn(dn_text, dn) || dn.empty()) return ldap_rc::kInvalidDnSyntax;
    if (read_only_) return ldap_rc::kInsufficientAccess;
    std::string key = DnKey(dn);
    if (entries_.count(key)) return ldap_rc::kAlreadyExists;
    // The leaf RDN comes first, so the parent is the rest; the check for an empty DN above makes
    // begin() + 1 valid.
    Dn parent(dn.begin() + 1, dn.end());
    // A DN made only of dc parts may start a tree without a parent: "dc=example,dc=org" can be
    // added to an empty store, while "ou=People,dc=example,dc=org" needs it to be there first.
    bool domain_root = std::all_of(dn.begin(), dn.end(), [](const Rdn& r) {
      return r.size() == 1 && base::EqualsNoCase(r[0].type, "dc");
    });
    if (!domain_root && !entries_.count(DnKey(parent))) return ldap_rc::kNoSuchObject;
    // The entry carries the DN as FormatDn writes it, not as the caller spelled it.
    Stored s{Entry{FormatDn(dn), {}}, dn};
    for (const Attribute& a : attributes) {
      // A stored attribute has at least one value, so finding one is enough to know that it is
      // set.
      if (a.values.empty()) continue;
      if (!ValidValues(a)) return ldap_rc::kInvalidSyntax;
      s.entry.attributes.push_back(a);
    }
    if (FindAttribute(s.entry.attributes, "objectClass") == nullptr) return ldap_rc::kObjectClassViolation;
    // Each part of the leaf RDN must be among the entry's own values, ignoring case: "cn=Ann"
    // needs a cn of "Ann" or "ann".
    for (const Ava& ava : dn.front()) {
      Attribute* a = FindAttribute(s.entry.attributes, ava.type);
      bool has = a && std::any_of(a->values.begin(), a->values.end(),
                                  [&](const Value& v) { return base::EqualsNoCase(v.text, ava.value); });
      if (!has) return ldap_rc::kNamingViolation;
    }
    s.entry.attributes.push_back({"entryUUID", {Value::String(NewUuid())}});
    Stamp(s.entry);
    entries_.emplace(key, std::move(s));
    return 0;
  }

  // Replaces all root attributes at each call. An empty context is left out instead of being
  // published as an empty value. The root is not in entries_, so size() does not count it and
  // Search does not return it.
  void SetRoot(const std::string& default_nc, const std::string& configuration_nc) {
    std::lock_guard<std::mutex> lock(mutex_);
    root_.attributes = {{"objectClass", {Value::String("top")}},
                        {"supportedControl", {Value::String("1.2.840.113556.1.4.319")}}};
    if (!default_nc.empty()) root_.attributes.push_back({"defaultNamingContext", {Value::String(default_nc)}});
    if (!configuration_nc.empty()) {
      root_.attributes.push_back({"configurationNamingContext", {Value::String(configuration_nc)}});
    }
  }

  void SetReadOnly(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    read_only_ = on;
  }

  // Gives the full entry with memberOf, without filtering by name and without touching the
  // extended error.
  bool Find(const std::string& dn, Entry& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Stored* s = Lookup(dn);
    if (s == nullptr) return false;
    out = WithMemberOf(s->entry);
    return true;
  }

  size_t size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
  }

 private:
  // Compares the last RDNs of the child, as many as the ancestor has: for "cn=a,ou=b,dc=c" under
  // "ou=b,dc=c" these are the last two. A DN is under itself, and every DN is under the empty one.
  static bool IsUnder(const Dn& child, const Dn& ancestor) {
    if (child.size() < ancestor.size()) return false;
    return DnKey(Dn(child.end() - ancestor.size(), child.end())) == DnKey(ancestor);
  }

  // Returns null both for an unknown DN and for text that does not parse, so Read, Modify and
  // Remove report either as no such object. The pointer leads into the map and may be used only
  // while the lock is held.
  Stored* Lookup(const std::string& dn_text) {
    Dn dn;
    if (!ParseDn(dn_text, dn)) return nullptr;
    auto it = entries_.find(DnKey(dn));
    return it == entries_.end() ? nullptr : &it->second;
  }

  // Removes the old stamp before adding the new, so repeated changes leave a single
  // modifyTimestamp.
  static void Stamp(Entry& e) {
    std::erase_if(e.attributes, [](const Attribute& a) { return base::EqualsNoCase(a.name, "modifyTimestamp"); });
    e.attributes.push_back({"modifyTimestamp", {Value{ValueType::kTime, NowGeneralizedTime(), 0}}});
  }

  // Works out memberOf from the member values of all entries, on a copy, so it is never stored and
  // cannot go stale. Member texts are normalized and lower-cased to match another spelling of the
  // DN; those that do not parse are passed over. Only direct membership counts. Each call scans
  // the whole store, and Search makes one for each entry in scope.
  Entry WithMemberOf(const Entry& e) const {
    Entry out = e;
    Attribute member_of{"memberOf", {}};
    std::string key = base::ToLower(e.dn);
    for (const auto& [k, other] : entries_) {
      const Attribute* members = FindAttribute(other.entry.attributes, "member");
      if (members == nullptr) continue;
      for (const Value& v : members->values) {
        std::string normalized;
        if (NormalizeDn(v.text, normalized) && base::ToLower(normalized) == key) {
          member_of.values.push_back(Value::String(other.entry.dn));
        }
      }
    }
    if (!member_of.values.empty()) out.attributes.push_back(std::move(member_of));
    return out;
  }

  // The attributes a request asks for: all user ones (and the operational ones when `operational`)
  // for an empty list, "*" and "+" as in LDAP, otherwise those named.
  static Entry Select(const Entry& e, const std::vector<std::string>& names, bool operational) {
    Entry out{e.dn, {}};
    bool user = names.empty(), oper = names.empty() && operational;
    for (const std::string& n : names) {
      if (n == "*") user = true;
      if (n == "+") oper = true;
    }
    for (const Attribute& a : e.attributes) {
      bool named = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return base::EqualsNoCase(n, a.name); });
      // A name given outright wins over the classes: {"cn", "+"} returns cn and the operational
      // attributes, but not mail. Requested names that the entry lacks are simply not returned.
      if (named || (IsOperational(a.name) ? oper : user)) out.attributes.push_back(a);
    }
    return out;
  }

  // Text values may not be empty (octet strings may).
  static bool ValidValues(const Attribute& a) {
    return std::none_of(a.values.begin(), a.values.end(),
                        [](const Value& v) { return v.type == ValueType::kString && v.text.empty(); });
  }

  // Applies one change in place and returns an LDAP code. On failure the list may be half changed,
  // so it must be given a copy, as Modify does.
  static int Apply(std::vector<Attribute>& attrs, const AttributeChange& c) {
    if (!ValidValues(Attribute{c.name, c.values})) return ldap_rc::kInvalidSyntax;
    Attribute* a = FindAttribute(attrs, c.name);
    switch (c.op) {
      case PropertyOp::kClear:
        if (a) a->values.clear();
        break;
      case PropertyOp::kUpdate:
        // An update with no values empties the attribute, and the erase at the end then removes
        // it.
        if (a) a->values = c.values;
        else attrs.push_back({c.name, c.values});
        break;
      case PropertyOp::kAppend:
        if (!a) {
          attrs.push_back({c.name, {}});
          a = &attrs.back();
        }
        for (const Value& v : c.values) {
          // Values added by this same change are checked too, so appending "a" and "A" together
          // fails on the second for an attribute compared without case.
          if (std::any_of(a->values.begin(), a->values.end(), [&](const Value& x) { return SameValue(c.name, x, v); })) {
            return ldap_rc::kAttributeOrValueExists;
          }
          a->values.push_back(v);
        }
        break;
      case PropertyOp::kDelete:
        // Deleting with no values means the whole attribute, and that succeeds even when it is
        // absent; deleting a particular value needs it to exist.
        if (!a) return c.values.empty() ? 0 : ldap_rc::kNoSuchAttribute;
        for (const Value& v : c.values) {
          auto it = std::find_if(a->values.begin(), a->values.end(), [&](const Value& x) { return SameValue(c.name, x, v); });
          if (it == a->values.end()) return ldap_rc::kNoSuchAttribute;
          a->values.erase(it);
        }
        if (c.values.empty()) a->values.clear();
        break;
    }
    // Restores the rule that no attribute is kept without values, whichever operation emptied it.
    std::erase_if(attrs, [](const Attribute& x) { return x.values.empty(); });
    return 0;
  }

  // Turns an LDAP code into the HRESULT and sets the extended error to match. Success clears it,
  // so that a caller does not see the text of an earlier failure. A code without a row in the
  // table gets the general text.
  static HRESULT Done(int rc) {
    if (rc == 0) {
      ClearExtendedError();
      return S_OK;
    }
    static const std::pair<int, const char*> kTexts[] = {
        {ldap_rc::kNoSuchObject, "No such object"},
        {ldap_rc::kAlreadyExists, "Already exists"},
        {ldap_rc::kInsufficientAccess, "Insufficient access"},
        {ldap_rc::kNotAllowedOnNonLeaf, "Operation not allowed on non-leaf"},
        {ldap_rc::kAttributeOrValueExists, "Type or value exists"},
        {ldap_rc::kNoSuchAttribute, "No such attribute"},
        {ldap_rc::kObjectClassViolation, "Object class violation"},
        {ldap_rc::kNamingViolation, "Naming violation"},
        {ldap_rc::kInvalidDnSyntax, "Invalid DN syntax"},
    };
    std::string text = "Other (e.g., implementation specific) error";
    for (const auto& [code, t] : kTexts) {
      if (code == rc) text = t;
    }
    SetExtendedError(LdapResultToWin32(rc), text);
    return LdapResultToHResult(rc);
  }

  std::mutex mutex_;
  std::map<std::string, Stored> entries_;  // by DnKey
  Entry root_;
  bool read_only_ = false;
};

namespace {

// Owns copies of the matching entries, so reading rows needs no lock and later changes to the
// store do not show. Each row is moved out and can be read once.
class VectorRows : public RowSource {
 public:
  explicit VectorRows(std::vector<Entry> rows) : rows_(std::move(rows)) {}
  HRESULT Next(Entry& out) override {
    if (next_ >= rows_.size()) return S_ADS_NOMORE_ROWS;
    out = std::move(rows_[next_++]);
    return S_OK;
  }

 private:
  std::vector<Entry> rows_;
  size_t next_ = 0;
};

}  // namespace

HRESULT MemoryStore::Search(const std::string& base, const SearchPreferences& prefs, const FilterNode& filter,
                            const std::vector<std::string>& names, std::unique_ptr<RowSource>& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  const SearchScope scope = prefs.scope;
  Dn base_dn;
  if (!ParseDn(base, base_dn)) return Done(ldap_rc::kInvalidDnSyntax);
  // The empty base is accepted although no entry has that DN; it puts the whole store in range.
  if (!base_dn.empty() && Lookup(base) == nullptr) return Done(ldap_rc::kNoSuchObject);
  std::vector<Entry> rows;
  for (const auto& [key, s] : entries_) {
    if (!IsUnder(s.dn, base_dn)) continue;
    // Levels below the base: with a base of two RDNs, an entry of three has depth 1 and passes a
    // one-level search, while the base itself has depth 0.
    size_t depth = s.dn.size() - base_dn.size();
    if ((scope == SearchScope::kBase && depth != 0) || (scope == SearchScope::kOneLevel && depth != 1)) continue;
    Entry full = WithMemberOf(s.entry);
    auto values_of = [&](const std::string& attr) {
      std::vector<std::string> texts;
      // distinguishedName is not a stored attribute, so filters on it are answered from the
      // entry's DN.
      if (base::EqualsNoCase(attr, "distinguishedName")) texts.push_back(full.dn);
      if (const Attribute* a = FindAttribute(full.attributes, attr)) {
        for (const Value& v : a->values) texts.push_back(TextOf(v));
      }
      return texts;
    };
    // The filter sees the full entry before Select trims it, so it can test memberOf or an
    // attribute that the caller did not ask for.
    if (MatchFilter(filter, values_of)) rows.push_back(Select(full, names, false));
  }
  out = std::make_unique<VectorRows>(std::move(rows));
  return Done(0);
}

MemoryDirectory::MemoryDirectory() : store_(std::make_shared<MemoryStore>()) {}
MemoryDirectory::~MemoryDirectory() = default;

void MemoryDirectory::SetNamingContexts(const std::string& default_nc, const std::string& configuration_nc) {
  store_->SetRoot(default_nc, configuration_nc);
}

// Parses the whole text before adding anything, so malformed LDIF adds no entries. Adding goes in
// file order, so parents must precede children; when one entry is refused, those before it stay.
bool MemoryDirectory::LoadLdif(std::string_view text, std::string* error) {
  std::vector<Entry> entries;
  std::string why;
  bool ok = ParseLdif(text, entries, why);
  for (size_t i = 0; ok && i < entries.size(); ++i) {
    if (FAILED(AddEntry(entries[i].dn, entries[i].attributes))) {
      ok = false;
      why = "cannot add " + entries[i].dn;
    }
  }
  if (!ok && error) *error = why;
  return ok;
}

bool MemoryDirectory::LoadLdifFile(const std::string& path, std::string* error) {
  std::string text;
  if (!base::ReadWholeFile(path, text)) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  return LoadLdif(text, error);
}

HRESULT MemoryDirectory::AddEntry(const std::string& dn, const std::vector<Attribute>& attributes) {
  return store_->Add(dn, attributes);
}

void MemoryDirectory::SetReadOnly(bool read_only) { store_->SetReadOnly(read_only); }
bool MemoryDirectory::Find(const std::string& dn, Entry& out) const { return store_->Find(dn, out); }
size_t MemoryDirectory::size() const { return store_->size(); }

// The path is not used. The session shares ownership of the store, so it stays valid after the
// MemoryDirectory is gone.
HRESULT MemoryDirectory::Connect(const std::string&, std::shared_ptr<Session>& out) {
  ClearExtendedError();
  out = store_;
  return S_OK;
}

}  // namespace qvnx::directory
