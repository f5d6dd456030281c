// The directory object of directory.h, built on a backend session: a property cache with pending
// changes (GetInfo ... SetInfo) and the direct calls (GetObjectInformation ... DeleteDSObject).

#include "platform/directory/bound_object.h"

#include <algorithm>

#include "platform/base/strings.h"
#include "platform/directory/dn.h"

namespace qvnx::directory {

namespace {

// PropertyOp has a fixed int32_t base, so a caller can cast any number to it; 0 or 5 is turned
// away here. PutEx relies on this, since its switch has no default case.
bool ValidOp(PropertyOp op) {
  return op == PropertyOp::kClear || op == PropertyOp::kUpdate || op == PropertyOp::kAppend ||
         op == PropertyOp::kDelete;
}

// Keeps only the asked attributes, named as the caller asked (the server may spell them otherwise).
std::vector<Attribute> Select(std::vector<Attribute>& got, const std::vector<std::string>& names) {
  std::vector<Attribute> out;
  for (const std::string& name : names) {
    Attribute* a = FindAttribute(got, name);
    if (a == nullptr || a->values.empty()) continue;
    out.push_back({name, std::move(a->values)});
    // The explicit clear settles repeated names: when "cn" is asked twice, the second look-up
    // finds no values and is skipped, so the attribute comes back once.
    a->values.clear();
  }
  return out;
}

// An empty list passes, so both callers test for it separately and then answer S_OK without a
// request.
bool ValidChanges(const std::vector<AttributeChange>& changes) {
  return std::all_of(changes.begin(), changes.end(),
                     [](const AttributeChange& c) { return ValidOp(c.op) && !c.name.empty(); });
}

}  // namespace

BoundObject::BoundObject(std::shared_ptr<Session> session, std::string server, std::string dn)
    : session_(std::move(session)), server_(std::move(server)), dn_(std::move(dn)),
      path_(FormatAdsPath(server_, dn_)) {}

HRESULT BoundObject::GetInfo() {
  Entry entry;
  // Reads into a local entry first, so a failed read leaves the cache and the pending changes as
  // they were.
  HRESULT hr = session_->Read(dn_, {}, entry);
  if (FAILED(hr)) return hr;
  CompleteEntry(entry, {});
  cache_ = std::move(entry.attributes);
  pending_.clear();
  loaded_ = true;
  return S_OK;
}

HRESULT BoundObject::GetInfoEx(const std::vector<std::string>& names) {
  Entry entry;
  HRESULT hr = session_->Read(dn_, NamesToRequest(names), entry);
  if (FAILED(hr)) return hr;
  CompleteEntry(entry, names);
  std::vector<Attribute> got = Select(entry.attributes, names);
  // Every asked attribute is replaced, so one the server no longer has leaves the cache.
  for (const std::string& name : names) {
    std::erase_if(cache_, [&](const Attribute& a) { return base::EqualsNoCase(a.name, name); });
  }
  for (Attribute& a : got) cache_.push_back(std::move(a));
  // From here on Get no longer triggers the full load: an attribute neither asked for nor put
  // counts as absent until GetInfo or GetInfoEx fetches it.
  loaded_ = true;
  return S_OK;
}

// Fills the cache on the first Get or GetEx. Before that only PutEx can have placed entries in it,
// which is why this adds to the cache instead of replacing it. A failed read leaves loaded_ false,
// so the next call tries again.
HRESULT BoundObject::EnsureLoaded() {
  ClearExtendedError();
  if (loaded_) return S_OK;
  Entry entry;
  HRESULT hr = session_->Read(dn_, {}, entry);
  if (FAILED(hr)) return hr;
  CompleteEntry(entry, {});
  // Attributes changed by a pending Put keep their new values.
  for (Attribute& a : entry.attributes) {
    if (!Touched(a.name)) cache_.push_back(std::move(a));
  }
  loaded_ = true;
  return S_OK;
}

bool BoundObject::Touched(std::string_view name) const {
  return std::any_of(pending_.begin(), pending_.end(),
                     [&](const AttributeChange& c) { return base::EqualsNoCase(c.name, name); });
}

HRESULT BoundObject::GetEx(std::string_view name, std::vector<Value>& out) {
  HRESULT hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  const Attribute* a = FindAttribute(cache_, name);
  // PutEx leaves an attribute without values in the cache after kClear, or after kDelete of its
  // last value; it counts as absent here.
  if (a == nullptr || a->values.empty()) return E_ADS_PROPERTY_NOT_FOUND;
  out = a->values;
  return S_OK;
}

HRESULT BoundObject::Get(std::string_view name, Value& out) {
  std::vector<Value> values;
  HRESULT hr = GetEx(name, values);
  if (FAILED(hr)) return hr;
  // front() is valid because GetEx succeeds only with at least one value.
  out = std::move(values.front());
  return S_OK;
}

HRESULT BoundObject::Put(std::string_view name, const Value& value) {
  return PutEx(PropertyOp::kUpdate, name, {value});
}

HRESULT BoundObject::PutEx(PropertyOp op, std::string_view name, const std::vector<Value>& values) {
  ClearExtendedError();
  if (!ValidOp(op) || name.empty()) return E_ADS_BAD_PARAMETER;
  Attribute* a = FindAttribute(cache_, name);
  if (a == nullptr) {
    cache_.push_back({std::string(name), {}});
    // The pointer is taken after push_back, which may move the elements.
    a = &cache_.back();
  }
  switch (op) {
    case PropertyOp::kClear:
      a->values.clear();
      break;
    case PropertyOp::kUpdate:
      a->values = values;
      break;
    case PropertyOp::kAppend:
      a->values.insert(a->values.end(), values.begin(), values.end());
      break;
    case PropertyOp::kDelete:
      // Compares whole Values, so type, number and inexact must match as well as the text.
      // Deleting {"b", "c"} from {"a", "b"} leaves {"a"}; the unknown "c" is no error here.
      std::erase_if(a->values, [&](const Value& v) { return std::find(values.begin(), values.end(), v) != values.end(); });
      break;
  }
  // Every call queues its own change, even for an attribute already queued, so that SetInfo sends
  // them in call order. Values passed along with kClear are dropped.
  pending_.push_back({std::string(name), op, op == PropertyOp::kClear ? std::vector<Value>{} : values});
  return S_OK;
}

HRESULT BoundObject::SetInfo() {
  ClearExtendedError();
  if (pending_.empty()) return S_OK;
  HRESULT hr = session_->Modify(dn_, pending_);
  if (SUCCEEDED(hr)) pending_.clear();
  return hr;
}

HRESULT BoundObject::GetObjectInformation(ObjectInfo& out) {
  Dn dn;
  if (!ParseDn(dn_, dn)) dn.clear();  // a name that does not split gives no parent or relative name
  Entry entry;
  HRESULT hr = session_->Read(dn_, {"objectClass"}, entry);
  if (FAILED(hr)) return hr;
  ObjectInfo info;
  info.object_dn = dn_;
  // With dn_ "CN=A,OU=B,DC=C", the first RDN "CN=A" is the relative name and the remaining two,
  // "OU=B,DC=C", form the parent.
  if (!dn.empty()) {
    info.rdn = FormatRdn(dn.front());
    info.parent_path = FormatAdsPath(server_, FormatDn(Dn(dn.begin() + 1, dn.end())));
  }
  if (const Attribute* oc = FindAttribute(entry.attributes, "objectClass"); oc && !oc->values.empty()) {
    // The last value is taken as the class, so the result depends on the order in which the
    // session returns them.
    info.class_name = oc->values.back().text;
  }
  out = std::move(info);
  return S_OK;
}

HRESULT BoundObject::GetObjectAttributes(const std::vector<std::string>& names, std::vector<Attribute>& out) {
  Entry entry;
  HRESULT hr = session_->Read(dn_, NamesToRequest(names), entry);
  if (FAILED(hr)) return hr;
  CompleteEntry(entry, names);
  // Without names the whole entry is handed over; with names, only those that have values, in the
  // order asked.
  out = names.empty() ? std::move(entry.attributes) : Select(entry.attributes, names);
  return S_OK;
}

// Goes past the cache: neither cache_ nor pending_ changes, so a cached attribute keeps its old
// value until GetInfo or GetInfoEx reads it again.
HRESULT BoundObject::SetObjectAttributes(const std::vector<AttributeChange>& changes) {
  ClearExtendedError();
  if (!ValidChanges(changes)) return E_ADS_BAD_PARAMETER;
  if (changes.empty()) return S_OK;
  return session_->Modify(dn_, changes);
}

std::unique_ptr<PendingRequest> BoundObject::StartSetObjectAttributes(const std::vector<AttributeChange>& changes) {
  ClearExtendedError();
  // FinishedRequest records the thread's extended error at this moment, which is why it is cleared
  // first.
  if (!ValidChanges(changes)) return FinishedRequest(E_ADS_BAD_PARAMETER);
  if (changes.empty()) return FinishedRequest(S_OK);
  return session_->StartModify(dn_, changes);
}

// Accepts exactly one RDN: "CN=X" under "DC=C" gives "CN=X,DC=C", while "CN=X,OU=B" holds two and
// is refused, so create and delete reach direct children only.
HRESULT BoundObject::ChildDn(std::string_view rdn_text, std::string& out, Rdn* parsed) const {
  Dn rdn;
  if (!ParseDn(rdn_text, rdn) || rdn.size() != 1) {
    SetExtendedError(ERROR_DS_INVALID_DN_SYNTAX, "The relative name is not one RDN.");
    return HRESULT_FROM_WIN32(ERROR_DS_INVALID_DN_SYNTAX);
  }
  out = FormatRdn(rdn.front());
  // Under the root entry dn_ is empty and the RDN alone is the whole DN, without a trailing comma.
  if (!dn_.empty()) out += "," + dn_;
  if (parsed != nullptr) *parsed = rdn.front();
  return S_OK;
}

HRESULT BoundObject::ChildEntry(std::string_view rdn, const std::vector<Attribute>& attributes, std::string& child,
                                std::vector<Attribute>& all) const {
  Rdn naming;
  HRESULT hr = ChildDn(rdn, child, &naming);
  if (FAILED(hr)) return hr;
  // The naming attribute's value comes from the relative name when the caller did not give it (the
  // server requires it in the entry).
  all = attributes;
  // A name such as "CN=X+UID=7" holds two pairs, and each type missing from the list is added. A
  // value the caller gave stays, even when it differs from the name.
  for (const Ava& ava : naming) {
    if (FindAttribute(all, ava.type) == nullptr) all.push_back({ava.type, {Value::String(ava.value)}});
  }
  return S_OK;
}

HRESULT BoundObject::CreateDSObject(std::string_view rdn, const std::vector<Attribute>& attributes,
                                    std::unique_ptr<DirectoryObject>* created) {
  ClearExtendedError();
  std::string child;
  std::vector<Attribute> all;
  HRESULT hr = ChildEntry(rdn, attributes, child, all);
  if (FAILED(hr)) return hr;
  hr = session_->Add(child, all);
  // The new object shares this session and starts with an unloaded cache, so its first Get reads
  // from the server.
  if (SUCCEEDED(hr) && created != nullptr) {
    *created = std::make_unique<BoundObject>(session_, server_, child);
  }
  return hr;
}

std::unique_ptr<PendingRequest> BoundObject::StartCreateDSObject(std::string_view rdn,
                                                                 const std::vector<Attribute>& attributes) {
  ClearExtendedError();
  std::string child;
  std::vector<Attribute> all;
  HRESULT hr = ChildEntry(rdn, attributes, child, all);
  // ChildDn has just set the extended error for a bad name, and FinishedRequest captures it for
  // Wait.
  if (FAILED(hr)) return FinishedRequest(hr);
  return session_->StartAdd(child, all);
}

HRESULT BoundObject::DeleteDSObject(std::string_view rdn) {
  ClearExtendedError();
  std::string child;
  HRESULT hr = ChildDn(rdn, child);
  if (FAILED(hr)) return hr;
  return session_->Remove(child);
}

}  // namespace qvnx::directory
