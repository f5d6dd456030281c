/*
 * Takes the addresses of a MAPI message out into one flat list, turns them into one-off entries of
 * a wanted address type, and splits the list again into message properties and recipient rows. The
 * list holds originators, reply recipients, recipients and then the recipients' original
 * addressees, and the mapping functions change its entries in place. Position and the counts in
 * GatheredEntries tell the groups apart, so nothing between gathering and writing back may add,
 * remove or reorder entries. Within a prepared entry the property order of AddressEntryTags is
 * just as binding, since the code reads by index.
 */
#include "QVNXGateway/intake/address_entries.h"

#include <strings.h>

#include "platform/base/strings.h"
#include "platform/mapi/prop_tags.h"

namespace mapi = qvnx::mapi;
using mapi::PropList;
using mapi::PropTag;
using mapi::PropValue;

namespace {

// The originators: the entry-id property each is read from and the five it is written back to (0: none).
struct OriginatorSlot {
  // The fields stand in the order of the first five properties of a prepared entry;
  // WriteBackAddressEntries pairs them with the indexes 0 to 4.
  PropTag name, addrType, address, searchKey, entryId;
};

// A row's index is also the originator's position in GatheredEntries::list, both when gathering
// and when writing back.
constexpr OriginatorSlot kOriginatorSlots[kOriginatorCount] = {
    {0x0C1A001E, 0x0C1E001E, 0x0C1F001E, 0x0C1D0102, 0x0C190102},  // sender
    {0x0042001E, 0x0064001E, 0x0065001E, 0x003B0102, 0x00410102},  // sent representing
    {0x005A001E, 0x0066001E, 0x0067001E, 0x005C0102, 0x005B0102},  // original sender
    {0x005D001E, 0x0068001E, 0x0069001E, 0x005F0102, 0x005E0102},  // original sent representing
    {0x0040001E, 0, 0, 0x00510102, 0x003F0102},                    // received by
    {0x0044001E, 0, 0, 0x00520102, 0x00430102},                    // received representing
    {0x004D001E, 0x0079001E, 0x007A001E, 0x00560102, 0x004C0102},  // original author
    {0x003A001E, 0, 0, 0x00540102, 0x00450102},                    // report
    {0, 0, 0, 0x00530102, 0x00460102},                             // read receipt
    {0x665B001E, 0x665D001E, 0x665C001E, 0, 0x665E0102},           // MTA originator
    {0x6664001E, 0, 0, 0, 0x66650102},                             // report destination
    {0x3FF8001E, 0, 0, 0, 0x3FF90102},                             // creator
    {0x3FFA001E, 0, 0, 0, 0x3FFB0102},                             // last modifier
};

// Indexes into an entry prepared with AddressEntryTags; a change to the order there has to be made
// here too. Index 3, the search key, has no name because it is handled only as one of the first
// five.
constexpr size_t kDisplayName = 0, kAddrType = 1, kEmail = 2, kEntryId = 4, kRich = 5, kResponsibility = 6,
                 kNumber = 7, kOriginalName = 8, kOriginalEntryId = 9, kProxies = 10, kTagCount = 11;

// A placeholder that holds a position where there is no property, so that whatever follows keeps
// its index.
PropValue NullProp(HRESULT code = mapi::MAPI_E_NOT_FOUND) {
  PropValue v;
  v.tag = mapi::PR_NULL;
  v.l = code;
  return v;
}

// An entry before resolution: little more than the entry id, from which PrepareRecips fetches the
// other properties and puts the requested ones first.
PropList EntryFor(const std::string& entryId) {
  return {PropValue::Binary(mapi::PR_ENTRYID, entryId), PropValue::Long(mapi::PR_RECIPIENT_TYPE, 1)};
}

// False for a missing slot and also for a failed property, because MAPI marks a failure in the
// type half of the tag.
bool Has(const PropList& e, size_t i, PropTag tag) { return e.size() > i && e[i].tag == tag; }

// Stands for an entry that could not be resolved. It has the full number of slots, so reading by
// index stays within bounds, and its errors carry through to the properties written back.
PropList ErrorEntry() {
  PropList e;
  for (PropTag t : AddressEntryTags()) e.push_back(PropValue::Error(t));
  return e;
}

// A written slot: the tag's identifier with the value and type of the entry's property.
PropValue Slot(PropTag tag, const PropValue& from) {
  // The type comes from the entry, not from the slot, so an error stays an error: a failed display
  // name written to the sender's 0x0C1A001E becomes 0x0C1A000A.
  if (tag == 0) return NullProp();
  PropValue v = from;
  v.tag = mapi::PROP_TAG(from.type(), mapi::PROP_ID(tag));
  return v;
}

// The caller makes sure that four bytes exist at `at`. The cast to uint8_t keeps bytes from 0x80
// up from being sign-extended into the higher bits.
uint32_t ReadLe32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

void AppendLe32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

// PrepareRecips is asked for these in this order. The first five are the ones a one-off entry
// replaces; the proxy addresses come last and serve only the choice of an address.
const std::vector<PropTag>& AddressEntryTags() {
  static const std::vector<PropTag> tags{mapi::PR_DISPLAY_NAME,    mapi::PR_ADDRTYPE,
                                         mapi::PR_EMAIL_ADDRESS,   mapi::PR_SEARCH_KEY,
                                         mapi::PR_ENTRYID,         mapi::PR_SEND_RICH_INFO,
                                         mapi::PR_RESPONSIBILITY,  mapi::PR_RECIPIENT_NUMBER,
                                         mapi::PR_ORIGINAL_DISPLAY_NAME, mapi::PR_ORIGINAL_ENTRYID,
                                         mapi::PR_EMS_AB_PROXY_ADDRESSES};
  return tags;
}

// The layout is a count, the byte length of the rest, then each entry as a size, its bytes and
// padding to four. The length at offset 4 is not consulted; the real size of the text sets the
// bounds. Damaged input gives the entries read up to the damage, and fewer than 8 bytes give none.
std::vector<std::string> ParseFlatEntryList(const std::string& bytes) {
  std::vector<std::string> out;
  if (bytes.size() < 8) return out;
  uint32_t count = ReadLe32(bytes, 0);
  size_t at = 8;
  for (uint32_t i = 0; i < count && at + 4 <= bytes.size(); ++i) {
    uint32_t size = ReadLe32(bytes, at);
    at += 4;
    if (at + size > bytes.size()) break;
    out.push_back(bytes.substr(at, size));
    // Rounds up to the next multiple of four: size 5 advances by 8, size 8 by 8. If the padding
    // after the last entry is absent, `at` passes the end and the loop condition stops.
    at += (size + 3u) & ~3u;
  }
  return out;
}

std::string MakeFlatEntryList(const std::vector<std::string>& entries) {
  std::string body;
  for (const std::string& e : entries) {
    AppendLe32(body, static_cast<uint32_t>(e.size()));
    body += e;
    // The outer remainder makes the padding 0 instead of 4 for a size that already fits: 5 bytes
    // get 3 zeros, 8 get none. The size stored before the bytes leaves the padding out, while the
    // body length counts it.
    body.append((4 - e.size() % 4) % 4, '\0');
  }
  std::string out;
  AppendLe32(out, static_cast<uint32_t>(entries.size()));
  AppendLe32(out, static_cast<uint32_t>(body.size()));
  return out + body;
}

// Builds the list in its fixed order. On failure `out` is empty again, so a caller never sees half
// a list.
HRESULT GatherAddressEntries(mapi::Message& message, GatheredEntries& out) {
  out = GatheredEntries{};
  std::vector<PropTag> tags;
  for (const OriginatorSlot& s : kOriginatorSlots) tags.push_back(s.entryId);
  tags.push_back(mapi::PR_REPLY_RECIPIENT_ENTRIES);
  PropList props;
  // FAILED lets warnings through, as MAPI reports single absent properties with a warning and an
  // error value in their place. The values are read by position below, so their number has to
  // match the tags.
  if (FAILED(message.GetProps(tags, 0, props)) || props.size() != tags.size()) return E_FAIL;
  std::shared_ptr<mapi::Table> table;
  if (FAILED(message.GetRecipientTable(mapi::MAPI_DEFERRED_ERRORS, table)) ||
      FAILED(mapi::HrQueryAllRows(*table, nullptr, nullptr, 0, out.rows))) {
    out = GatheredEntries{};
    return E_FAIL;
  }
  for (int32_t i = 0; i < kOriginatorCount; ++i) {
    // An absent originator still takes its place in the list; skipping it would shift all later
    // groups.
    out.list.push_back(props[static_cast<size_t>(i)].IsError() ? PropList{NullProp()}
                                                                : EntryFor(props[static_cast<size_t>(i)].s));
  }
  const PropValue& replies = props.back();
  if (!replies.IsError()) {
    for (const std::string& id : ParseFlatEntryList(replies.s)) out.list.push_back(EntryFor(id));
  }
  // This has to be computed before the recipient rows are appended, since it is whatever the list
  // holds beyond the originators.
  out.replyCount = static_cast<int32_t>(out.list.size()) - kOriginatorCount;
  out.recipientCount = static_cast<int32_t>(out.rows.size());
  for (const PropList& row : out.rows) out.list.push_back(row);
  for (size_t f = 0; f < out.rows.size(); ++f) {
    const PropValue* original = mapi::FindProp(out.rows[f], mapi::PR_ORIGINAL_ENTRYID);
    if (original == nullptr) continue;
    PropList e = EntryFor(original->s);
    // These trailing entries are not counted in any group, so each carries the index of its row:
    // an original addressee found in row 2 gets the number 2, by which WriteBackAddressEntries
    // finds the row again.
    e.push_back(PropValue::Long(mapi::PR_RECIPIENT_NUMBER, static_cast<int32_t>(f)));
    out.list.push_back(std::move(e));
  }
  return S_OK;
}

std::string BuildSearchKey(const std::string& addressType, const std::string& address) {
  return qvnx::base::ToUpper(addressType + ":" + address);
}

PropList CopyAddressEntry(const std::string& displayName, const std::string& addressType, const std::string& address,
                          const mapi::EntryId& entryId) {
  // The order is that of the first five AddressEntryTags, because ReplaceFirstFive copies by
  // position. The search key is binary, so its closing zero byte has to be added explicitly.
  return {PropValue::String(mapi::PR_DISPLAY_NAME, displayName), PropValue::String(mapi::PR_ADDRTYPE, addressType),
          PropValue::String(mapi::PR_EMAIL_ADDRESS, address),
          PropValue::Binary(mapi::PR_SEARCH_KEY, BuildSearchKey(addressType, address) + std::string(1, '\0')),
          PropValue::Binary(mapi::PR_ENTRYID, entryId)};
}

HRESULT CreateOneOffEntry(mapi::AddrBook& addressBook, bool rich, const std::string& displayName,
                          const std::string& addressType, const std::string& address, PropList& firstFive) {
  // Cleared before any check, so every failure leaves it empty. An empty name, type or address is
  // refused before the address book is called.
  firstFive.clear();
  if (displayName.empty() || addressType.empty() || address.empty()) return E_INVALIDARG;
  mapi::EntryId id;
  HRESULT hr = addressBook.CreateOneOff(displayName, addressType, address, rich ? 0 : mapi::MAPI_SEND_NO_RICH_INFO, id);
  if (FAILED(hr)) return hr;
  firstFive = CopyAddressEntry(displayName, addressType, address, id);
  return S_OK;
}

namespace {

// The first five properties of `e` replaced by `firstFive`.
void ReplaceFirstFive(PropList& e, PropList firstFive) {
  // `firstFive` has to hold five properties, as CopyAddressEntry makes them. The properties from
  // index 5 on, such as the recipient number, stay as they were.
  for (size_t i = 0; i < 5 && i < e.size(); ++i) e[i] = std::move(firstFive[i]);
}

// Chooses the address type and address of a prepared entry (empty when unknown). E_FAIL for a proxy
// address without a type.
[[nodiscard]] HRESULT ChooseAddress(const PropList& e, const std::string& addressType, std::string& type, std::string& address) {
  // The entry's own address wins if it already has the wanted type. Otherwise the first proxy of
  // that type is taken, and failing that, whatever type and address the entry has.
  if (e[kAddrType].tag == mapi::PR_ADDRTYPE && e[kEmail].tag == mapi::PR_EMAIL_ADDRESS &&
      qvnx::base::EqualsNoCase(e[kAddrType].s, addressType)) {
    type = e[kAddrType].s;
    address = e[kEmail].s;
    return S_OK;
  }
  if (e[kProxies].tag == mapi::PR_EMS_AB_PROXY_ADDRESSES) {
    for (const std::string& proxy : e[kProxies].mv) {
      size_t colon = proxy.find(':');
      if (colon == std::string::npos || colon == 0) return E_FAIL;
      if (qvnx::base::EqualsNoCase(proxy.substr(0, colon), addressType)) {
        type = addressType;
        address = proxy.substr(colon + 1);
        return S_OK;
      }
    }
  }
  if (e[kAddrType].tag == mapi::PR_ADDRTYPE) type = e[kAddrType].s;
  if (e[kEmail].tag == mapi::PR_EMAIL_ADDRESS) address = e[kEmail].s;
  return S_OK;
}

}  // namespace

HRESULT MapAddressEntries(mapi::AddrBook& addressBook, const std::string& addressType, mapi::AdrList& list) {
  HRESULT hr = addressBook.PrepareRecips(0, AddressEntryTags(), list);
  // An ended session gets one more attempt. If that ends the same way the caller receives this
  // very code, while other failures are reduced to E_FAIL.
  if (hr == mapi::MAPI_E_END_OF_SESSION) hr = addressBook.PrepareRecips(0, AddressEntryTags(), list);
  if (FAILED(hr)) return hr == mapi::MAPI_E_END_OF_SESSION ? hr : E_FAIL;
  for (PropList& e : list) {
    // After this line each entry has at least kTagCount properties, which the reads by index here
    // and in ChooseAddress depend on.
    if (e.size() < kTagCount || e[kEntryId].tag != mapi::PR_ENTRYID) e = ErrorEntry();
    if (e[kNumber].IsError()) e[kNumber] = PropValue::Long(mapi::PR_RECIPIENT_NUMBER, 1);
    // The flag is read as a boolean below, so an error value cannot stay. With false the one-off
    // entry is created with MAPI_SEND_NO_RICH_INFO.
    if (e[kRich].IsError()) e[kRich] = PropValue::Bool(mapi::PR_SEND_RICH_INFO, false);
    if (e[kResponsibility].IsError()) e[kResponsibility] = PropValue::Bool(mapi::PR_RESPONSIBILITY, false);
    std::string type, address;
    if (FAILED(ChooseAddress(e, addressType, type, address))) return E_FAIL;
    std::string name = e[kDisplayName].tag == mapi::PR_DISPLAY_NAME ? e[kDisplayName].s : std::string();
    // CreateOneOffEntry refuses an empty name, and that would fail the whole list, so the address
    // serves as the name.
    if (name.empty()) name = address;
    // An entry without a usable address is left in its place and is not a failure. The following
    // entries are still mapped.
    if (name.empty() || type.empty() || address.empty()) continue;
    PropList firstFive;
    hr = CreateOneOffEntry(addressBook, e[kRich].b(), name, type, address, firstFive);
    if (FAILED(hr)) return hr;
    ReplaceFirstFive(e, std::move(firstFive));
  }
  return S_OK;
}

HRESULT MapSystemAdministrator(mapi::AddrBook& addressBook, const std::string& addressType, mapi::AdrList& list) {
  for (PropList& e : list) {
    // The display name alone decides, compared whole and without case. Entries that do not begin
    // with a display name, such as placeholders, are passed over.
    if (!Has(e, kDisplayName, mapi::PR_DISPLAY_NAME) || !qvnx::base::EqualsNoCase(e[0].s, "System Administrator")) {
      continue;
    }
    PropList firstFive;
    HRESULT hr = CreateOneOffEntry(addressBook, true, "System Administrator", addressType, "sysadmin", firstFive);
    if (FAILED(hr)) return hr;
    ReplaceFirstFive(e, std::move(firstFive));
  }
  return S_OK;
}

HRESULT WriteBackAddressEntries(const GatheredEntries& g, WrittenBack& out) {
  out = WrittenBack{};
  const size_t needed = static_cast<size_t>(g.originatorCount + g.replyCount + g.recipientCount);
  // The list may be longer than the three counts, because the original addressees follow them; a
  // shorter one would be read past its end.
  if (g.originatorCount != kOriginatorCount || g.list.size() < needed) return E_INVALIDARG;
  for (int32_t i = 0; i < kOriginatorCount; ++i) {
    const PropList& e = g.list[static_cast<size_t>(i)];
    // Only the property identifier is compared, so an unresolved entry whose name is an error
    // passes. An entry that was never prepared begins with another property and fails here.
    if (e.size() < 5 || mapi::PROP_ID(e[0].tag) != mapi::PROP_ID(mapi::PR_DISPLAY_NAME)) return E_FAIL;
    const OriginatorSlot& s = kOriginatorSlots[i];
    // Five properties are written for each originator, with a null one where the slot is 0, so the
    // place of a property in `out.props` can be computed.
    for (auto [tag, index] : {std::pair{s.name, 0}, {s.addrType, 1}, {s.address, 2}, {s.searchKey, 3}, {s.entryId, 4}}) {
      out.props.push_back(Slot(tag, e[static_cast<size_t>(index)]));
    }
  }
  std::vector<std::string> names, ids;
  for (int32_t r = 0; r < g.replyCount; ++r) {
    const PropList& e = g.list[static_cast<size_t>(kOriginatorCount + r)];
    // An unresolved reply recipient adds empty texts instead of being left out, which keeps names
    // and entry ids paired by index.
    names.push_back(Has(e, kDisplayName, mapi::PR_DISPLAY_NAME) ? e[kDisplayName].s : std::string());
    ids.push_back(Has(e, kEntryId, mapi::PR_ENTRYID) ? e[kEntryId].s : std::string());
  }
  if (g.replyCount > 0) {
    std::string joined;
    // The separator goes before each name but the first: "Ann" and "Bob" give "Ann;Bob".
    for (size_t i = 0; i < names.size(); ++i) joined += (i == 0 ? "" : ";") + names[i];
    out.props.push_back(PropValue::String(mapi::PR_REPLY_RECIPIENT_NAMES, joined));
  } else {
    out.props.push_back(PropValue::Error(mapi::PR_REPLY_RECIPIENT_NAMES));
  }
  // Fills the places of address type, address and search key, so that the reply recipients take
  // five properties like an originator.
  for (int i = 0; i < 3; ++i) out.props.push_back(NullProp());
  out.props.push_back(g.replyCount > 0 ? PropValue::Binary(mapi::PR_REPLY_RECIPIENT_ENTRIES, MakeFlatEntryList(ids))
                                       : PropValue::Error(mapi::PR_REPLY_RECIPIENT_ENTRIES));
  const size_t first = static_cast<size_t>(kOriginatorCount + g.replyCount);
  out.recipients.assign(g.list.begin() + static_cast<std::ptrdiff_t>(first),
                        g.list.begin() + static_cast<std::ptrdiff_t>(first + static_cast<size_t>(g.recipientCount)));
  for (size_t i = first + static_cast<size_t>(g.recipientCount); i < g.list.size(); ++i) {
    const PropList& e = g.list[i];
    // An original addressee that was never prepared is too short and is ignored here.
    if (e.size() < kTagCount || e[kNumber].tag != mapi::PR_RECIPIENT_NUMBER) continue;
    const auto target = static_cast<size_t>(e[kNumber].l);
    // A negative number becomes a huge index in the cast and is refused by the range check, as is
    // a number beyond the last row.
    if (target >= out.recipients.size() || out.recipients[target].size() < kTagCount) continue;
    PropList& r = out.recipients[target];
    r[kOriginalName] = e[kDisplayName];
    // The original's own type is kept, so an unresolved name reaches the row as an error and not
    // as an empty text.
    r[kOriginalName].tag = mapi::CHANGE_PROP_TYPE(mapi::PR_ORIGINAL_DISPLAY_NAME, e[kDisplayName].type());
    r[kOriginalEntryId] = e[kEntryId];
    r[kOriginalEntryId].tag = mapi::CHANGE_PROP_TYPE(mapi::PR_ORIGINAL_ENTRYID, e[kEntryId].type());
  }
  for (PropList& r : out.recipients) {
    // The proxy addresses have served their purpose in ChooseAddress. The slot is made null
    // instead of erased, so the properties after it keep their index.
    if (r.size() > kProxies) r[kProxies] = NullProp();
  }
  return S_OK;
}
