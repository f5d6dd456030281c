/*
 * Turns directory entries and one-off addresses into MAPI property lists and resolves the names in
 * recipient lists against an AddressSource. Name look-ups drop matches without a legacy DN and
 * then go by the count: one match gives properties, none or several give a flag or an error code.
 * Arrange merges what was found with the caller's own values. The classes change none of their own
 * fields after construction, so concurrent look-ups meet only in the shared source.
 */
#include "platform/mapi/address_book.h"

#include <algorithm>

#include "platform/mapi/prop_tags.h"

namespace qvnx::mapi {

namespace {

// DirectoryEntryProps sets each of these tags for every entry, so an entry resolved with this set
// holds no error values.
const std::vector<PropTag>& ResolvedTags() {
  static const std::vector<PropTag> tags = {PR_DISPLAY_NAME, PR_ADDRTYPE,    PR_EMAIL_ADDRESS, PR_ENTRYID,
                                            PR_SEARCH_KEY,   PR_OBJECT_TYPE, PR_DISPLAY_TYPE,  PR_SEND_RICH_INFO};
  return tags;
}

constexpr char kGalName[] = "Global Address List";

int32_t DisplayTypeOf(AbEntryKind k) {
  switch (k) {
    case AbEntryKind::kGroup:
      return DT_DISTLIST;
    case AbEntryKind::kContact:
      return DT_REMOTE_MAILUSER;
    default:
      return DT_MAILUSER;
  }
}

// `tags` first (from `primary`, else `own`, else an error value), then `own`'s other properties.
PropList Arrange(const std::vector<PropTag>& tags, const PropList& primary, const PropList& own) {
  PropList out;
  out.reserve(tags.size() + own.size());
  for (PropTag t : tags) {
    const PropValue* v = FindProp(primary, t);
    // An error value in `primary` counts as missing, which lets the entry's own value stand in.
    if (v == nullptr || v->IsError()) v = FindProp(own, t);
    // A tag found in neither list still takes its slot, so out[i] answers tags[i].
    out.push_back(v != nullptr && !v->IsError() ? *v : PropValue::Error(t));
  }
  for (const PropValue& v : own) {
    // Compared by property id, not by whole tag, so an own value of another type is not added
    // beside the listed one. Tags {PR_DISPLAY_NAME, PR_ENTRYID} with own {PR_DISPLAY_NAME,
    // PR_RECIPIENT_TYPE} give three values, PR_RECIPIENT_TYPE last. Own PR_NULL values are kept
    // even when `tags` holds PR_NULL.
    bool listed = v.tag != PR_NULL && std::any_of(tags.begin(), tags.end(), [&](PropTag t) { return PROP_ID(t) == v.id(); });
    if (!listed) out.push_back(v);
  }
  return out;
}

// Must run before matches are counted: an entry that cannot be addressed would otherwise make a
// single usable match look ambiguous. Two matches, one without a legacy DN, count as one.
void DropUnaddressable(std::vector<AbEntry>& entries) {
  entries.erase(std::remove_if(entries.begin(), entries.end(), [](const AbEntry& e) { return e.legacy_dn.empty(); }),
                entries.end());
}

// The name an entry asks to be resolved by (a search key's terminating zero dropped), or nullptr.
const PropValue* NameOf(const PropList& entry, std::string& name) {
  const PropValue* v = FindProp(entry, PR_DISPLAY_NAME);
  // Only a missing property gives nullptr; an empty name is returned and looked up like any other.
  if (v == nullptr) return nullptr;
  name = v->s;
  while (!name.empty() && name.back() == '\0') name.pop_back();
  return v;
}

// A leading '=' asks for an exact match and is cut off before the search: "=Ann" looks for exactly
// "Ann", while "Ann" goes to ambiguous-name resolution.
[[nodiscard]] HRESULT FindByResolveName(AddressSource& source, const std::string& name, std::vector<AbEntry>& out) {
  bool exact = !name.empty() && name[0] == '=';
  HRESULT hr = source.FindByName(exact ? std::string_view(name).substr(1) : std::string_view(name), exact, out);
  DropUnaddressable(out);
  return hr;
}

// The properties the address book has for `id` (empty when it does not know it), and its type.
[[nodiscard]] HRESULT EntryProps(AddressSource& source, const EntryId& id, PropList& props, uint32_t& object_type) {
  // Empty `props` with S_OK is how callers learn that the entry is not known; `object_type` then
  // keeps the caller's value.
  props.clear();
  OneOffAddress one_off;
  // A one-off identifier carries its own texts, so it is answered without the source, even when
  // the directory is down.
  if (ParseOneOffEntryId(id, one_off)) {
    props = OneOffEntryProps(one_off);
    object_type = MAPI_MAILUSER;
    return S_OK;
  }
  int32_t display_type = 0;
  std::string dn;
  if (!ParseDirectoryEntryId(id, display_type, dn) || display_type == DT_GLOBAL) return S_OK;
  std::vector<AbEntry> found;
  HRESULT hr = source.FindByLegacyDn(dn, found);
  if (FAILED(hr)) return hr;
  // Several entries with the same DN are treated like none, as nothing here could choose between
  // them.
  if (found.size() == 1) {
    props = DirectoryEntryProps(found[0]);
    object_type = found[0].kind == AbEntryKind::kGroup ? MAPI_DISTLIST : MAPI_MAILUSER;
  }
  return S_OK;
}

}  // namespace

// The same display type goes into the identifier and into PR_DISPLAY_TYPE, so the two agree. The
// identifier also holds the legacy DN, which EntryProps parses out to find the entry again.
PropList DirectoryEntryProps(const AbEntry& e) {
  int32_t display_type = DisplayTypeOf(e.kind);
  PropList p = {
      PropValue::Binary(PR_ENTRYID, MakeDirectoryEntryId(display_type, e.legacy_dn)),
      PropValue::String(PR_DISPLAY_NAME, e.display_name),
      PropValue::String(PR_ADDRTYPE, "EX"),
      PropValue::String(PR_EMAIL_ADDRESS, e.legacy_dn),
      PropValue::Binary(PR_SEARCH_KEY, MakeSearchKey("EX", e.legacy_dn)),
      PropValue::Long(PR_OBJECT_TYPE, e.kind == AbEntryKind::kGroup ? MAPI_DISTLIST : MAPI_MAILUSER),
      PropValue::Long(PR_DISPLAY_TYPE, display_type),
      PropValue::Bool(PR_SEND_RICH_INFO, e.kind != AbEntryKind::kContact),
  };
  // Empty values are left out, not stored as empty strings, so that Arrange can fall back on the
  // recipient's own value.
  if (!e.alias.empty()) p.push_back(PropValue::String(PR_ACCOUNT, e.alias));
  if (!e.smtp_address.empty()) p.push_back(PropValue::String(PR_SMTP_ADDRESS, e.smtp_address));
  if (!e.proxy_addresses.empty()) p.push_back(PropValue::MvString(PR_EMS_AB_PROXY_ADDRESSES, e.proxy_addresses));
  return p;
}

PropList OneOffEntryProps(const OneOffAddress& a) {
  return {
      PropValue::Binary(PR_ENTRYID, MakeOneOffEntryId(a)),
      PropValue::String(PR_DISPLAY_NAME, a.display_name),
      PropValue::String(PR_ADDRTYPE, a.address_type),
      PropValue::String(PR_EMAIL_ADDRESS, a.address),
      PropValue::Binary(PR_SEARCH_KEY, MakeSearchKey(a.address_type, a.address)),
      PropValue::Long(PR_OBJECT_TYPE, MAPI_MAILUSER),
      PropValue::Long(PR_DISPLAY_TYPE, DT_MAILUSER),
      PropValue::Bool(PR_SEND_RICH_INFO, a.send_rich_info),
  };
}

MailUser::MailUser(SessionRef session, uint32_t object_type, PropList props)
    : MapiObject(std::move(session)), object_type_(object_type), props_(std::move(props)) {}

HRESULT MailUser::AllProps(PropList& out) {
  out = props_;
  return S_OK;
}

ABContainer::ABContainer(SessionRef session, std::shared_ptr<AddressSource> source, Kind kind)
    : MapiObject(std::move(session)), source_(std::move(source)), kind_(kind) {}

HRESULT ABContainer::AllProps(PropList& out) {
  if (kind_ == Kind::kRoot) {
    out = {PropValue::Binary(PR_ENTRYID, ""), PropValue::Long(PR_OBJECT_TYPE, MAPI_ABCONT)};
    return S_OK;
  }
  out = {PropValue::Binary(PR_ENTRYID, GlobalAddressListEntryId()),
         PropValue::String(PR_DISPLAY_NAME, kGalName),
         PropValue::Long(PR_OBJECT_TYPE, MAPI_ABCONT),
         PropValue::Long(PR_DISPLAY_TYPE, DT_GLOBAL),
         PropValue::Binary(PR_AB_PROVIDER_ID, std::string(DirectoryProviderUid())),
         PropValue::Long(PR_EMS_AB_CONTAINERID, 0)};
  return S_OK;
}

HRESULT ABContainer::GetHierarchyTable(uint32_t, std::shared_ptr<Table>& out) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  RowSet rows;
  if (kind_ == Kind::kRoot) {
    std::string provider(DirectoryProviderUid());
    rows.push_back({PropValue::Binary(PR_ENTRYID, GlobalAddressListEntryId()),
                    PropValue::String(PR_DISPLAY_NAME, kGalName), PropValue::Long(PR_OBJECT_TYPE, MAPI_ABCONT),
                    PropValue::Long(PR_DISPLAY_TYPE, DT_GLOBAL), PropValue::Binary(PR_AB_PROVIDER_ID, provider),
                    PropValue::Long(PR_EMS_AB_CONTAINERID, 0), PropValue::Long(PR_DEPTH, 0)});
    rows.push_back({PropValue::Binary(PR_ENTRYID, MakeDirectoryEntryId(DT_CONTAINER, "/cn=Recipients")),
                    PropValue::String(PR_DISPLAY_NAME, "Recipients"), PropValue::Long(PR_OBJECT_TYPE, MAPI_ABCONT),
                    PropValue::Long(PR_DISPLAY_TYPE, DT_CONTAINER), PropValue::Binary(PR_AB_PROVIDER_ID, provider),
                    PropValue::Long(PR_EMS_AB_CONTAINERID, 1), PropValue::Long(PR_DEPTH, 0)});
  }
  // Built for both kinds: the global address list gives a table without rows, not an error.
  out = std::make_shared<Table>(MakeFixedTableSource(std::move(rows)));
  return S_OK;
}

HRESULT ABContainer::ResolveNames(const std::vector<PropTag>* tags, uint32_t lookup_flags, AdrList& list,
                                  std::vector<uint32_t>& flags) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  // Flags passed in survive the resize: three entries with flags {MAPI_RESOLVED} become resolved,
  // unresolved, unresolved, and the first is skipped below.
  flags.resize(list.size(), MAPI_UNRESOLVED);
  const std::vector<PropTag>& wanted = tags != nullptr ? *tags : ResolvedTags();
  for (size_t i = 0; i < list.size(); ++i) {
    std::string name;
    // An entry without a name keeps the flag it came with.
    if (flags[i] == MAPI_RESOLVED || NameOf(list[i], name) == nullptr) continue;
    std::vector<AbEntry> found;
    if ((lookup_flags & EMS_AB_ADDRESS_LOOKUP) != 0) {
      size_t colon = name.find(':');
      // Without a type before the colon there is nothing to search for. "SMTP:a@b" splits at index
      // 4 into "SMTP" and "a@b"; later colons stay in the address.
      if (colon == std::string::npos || colon == 0) {
        flags[i] = MAPI_UNRESOLVED;
        continue;
      }
      hr = source_->FindByProxy(std::string_view(name).substr(0, colon), std::string_view(name).substr(colon + 1), found);
      DropUnaddressable(found);
    } else {
      hr = FindByResolveName(*source_, name, found);
    }
    // Entries before this one are already rewritten and flagged, since the work is done in place.
    // A repeated call with the same flags skips those resolved.
    if (FAILED(hr)) return hr;
    if (found.size() == 1) {
      // Arrange returns a new list, so list[i] can be read as `own` and then replaced.
      list[i] = Arrange(wanted, DirectoryEntryProps(found[0]), list[i]);
      flags[i] = MAPI_RESOLVED;
    } else {
      flags[i] = found.empty() ? MAPI_UNRESOLVED : MAPI_AMBIGUOUS;
    }
  }
  return S_OK;
}

AddrBook::AddrBook(SessionRef session, std::shared_ptr<AddressSource> source)
    : MapiObject(std::move(session)), source_(std::move(source)) {}

HRESULT AddrBook::AllProps(PropList& out) {
  out = {PropValue::Long(PR_OBJECT_TYPE, MAPI_ADDRBOOK)};
  return S_OK;
}

HRESULT AddrBook::OpenEntry(const EntryId& id, uint32_t, uint32_t& object_type, std::shared_ptr<MapiObject>& out) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  if (id.empty() || id == GlobalAddressListEntryId()) {
    object_type = MAPI_ABCONT;
    out = std::make_shared<ABContainer>(session(), source_,
                                        id.empty() ? ABContainer::Kind::kRoot : ABContainer::Kind::kGlobalAddressList);
    return S_OK;
  }
  int32_t display_type = 0;
  std::string dn;
  OneOffAddress one_off;
  // The form of the identifier is checked before any search, so that MAPI_E_NOT_FOUND is kept for
  // well-formed identifiers whose entry is not there.
  bool known = ParseOneOffEntryId(id, one_off) ||
               (ParseDirectoryEntryId(id, display_type, dn) && display_type != DT_GLOBAL && display_type != DT_CONTAINER);
  if (!known) return MAPI_E_UNKNOWN_ENTRYID;
  PropList props;
  uint32_t type = MAPI_MAILUSER;
  if (FAILED(hr = EntryProps(*source_, id, props, type))) return hr;
  if (props.empty()) return MAPI_E_NOT_FOUND;
  // The outputs are set only once the entry is found; the error returns above leave them alone.
  object_type = type;
  out = std::make_shared<MailUser>(session(), type, std::move(props));
  return S_OK;
}

HRESULT AddrBook::CreateOneOff(const std::string& display_name, const std::string& address_type,
                               const std::string& address, uint32_t flags, EntryId& out) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  // The flag is negative and the stored field positive, hence the comparison with 0.
  out = MakeOneOffEntryId({display_name, address_type, address, (flags & MAPI_SEND_NO_RICH_INFO) == 0});
  return S_OK;
}

HRESULT AddrBook::ResolveName(uint32_t, AdrList& list) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  // One name that fails discards the matches of the others too, because this copy replaces the
  // list only at the end.
  AdrList resolved = list;
  bool ambiguous = false, missing = false;
  for (PropList& entry : resolved) {
    std::string name;
    const PropValue* id = FindProp(entry, PR_ENTRYID);
    // An identifier that is present but empty counts as absent, so the entry is still resolved by
    // name.
    if ((id != nullptr && !id->s.empty()) || NameOf(entry, name) == nullptr) continue;
    std::vector<AbEntry> found;
    if (FAILED(hr = FindByResolveName(*source_, name, found))) return hr;
    if (found.size() == 1) entry = Arrange(ResolvedTags(), DirectoryEntryProps(found[0]), entry);
    else if (found.empty()) missing = true;
    else ambiguous = true;
  }
  // Checked after the whole loop because an ambiguous name outranks a missing one, whichever comes
  // first in the list.
  if (ambiguous) return MAPI_E_AMBIGUOUS_RECIP;
  if (missing) return MAPI_E_NOT_FOUND;
  list = std::move(resolved);
  return S_OK;
}

HRESULT AddrBook::PrepareRecips(uint32_t, const std::vector<PropTag>& tags, AdrList& list) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  AdrList prepared = list;
  for (PropList& entry : prepared) {
    const PropValue* id = FindProp(entry, PR_ENTRYID);
    if (id == nullptr || id->s.empty()) continue;
    PropList props;
    uint32_t type = 0;
    if (FAILED(hr = EntryProps(*source_, id->s, props, type))) return hr;
    // For an identifier that is not known `props` is empty, and each tag then comes from the entry
    // itself or becomes an error value.
    entry = Arrange(tags, props, entry);
  }
  list = std::move(prepared);
  return S_OK;
}

}  // namespace qvnx::mapi
