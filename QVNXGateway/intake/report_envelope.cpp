/*
 * Rewrites an envelope's addresses so that reports can be sent for it. PrepareEnvelopeForReports
 * gathers the entries, runs them through the mapping steps, and puts the result on the envelope
 * only after the directory lookups are over, so a directory that does not answer is noticed before
 * its properties and recipients are replaced. The mapping functions change entries in place and
 * rely on a fixed order of their leading properties.
 */
#include "QVNXGateway/intake/report_envelope.h"

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/trace_categories.h"
#include "QVNXGateway/intake/address_entries.h"
#include "QVNXGateway/intake/recipient_filter.h"
#include "platform/base/strings.h"
#include "platform/mapi/prop_tags.h"

namespace mapi = qvnx::mapi;
using mapi::PropList;
using mapi::PropValue;

namespace {

void Trace(const char* text) { TraceEvent(kTraceService, text); }

// The leading properties of an entry that describe its address. They are replaced together by
// position, with the display name at 0 and the search key at 3, so name, type, address and
// identifiers stay consistent with each other.
constexpr size_t kFirstFive = 5;

// The text of a search key (its terminating zero dropped); empty when the entry has none.
std::string SearchKeyText(const PropList& e) {
  if (e.size() < 4 || e[3].tag != mapi::PR_SEARCH_KEY) return "";
  std::string text = e[3].s;
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

std::string Text(const PropList& props, mapi::PropTag tag) {
  const PropValue* v = mapi::FindProp(props, tag);
  return v != nullptr ? v->s : std::string();
}

// Changes the flag only where the property exists; it is not added to a list without it.
void MarkResponsible(PropList& props) {
  if (PropValue* v = mapi::FindProp(props, mapi::PR_RESPONSIBILITY)) v->l = 1;
}

}  // namespace

HRESULT ResolveBySearchKey(mapi::ABContainer& globalAddressList, mapi::AdrList& list) {
  // Only entries with a search key are looked up: one without stays as it is (no directory entry has
  // the placeholder proxy "UNKNOWN:UNKNOWN", so asking for it would only cost a search).
  mapi::AdrList lookup;
  // Maps each lookup back to its entry. If entry 1 of entries 0, 1 and 2 has no search key,
  // `asked` is {0, 2} and lookup[1] belongs to list[2].
  std::vector<size_t> asked;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string key = SearchKeyText(list[i]);
    if (key.empty()) continue;
    // ResolveNames takes the text to search for from PR_DISPLAY_NAME; with EMS_AB_ADDRESS_LOOKUP
    // it is matched against proxy addresses and not names.
    lookup.push_back({PropValue::String(mapi::PR_DISPLAY_NAME, key), PropValue::Long(mapi::PR_RECIPIENT_TYPE, 1)});
    asked.push_back(i);
  }
  if (lookup.empty()) return S_OK;
  std::vector<uint32_t> flags(lookup.size(), 0);
  HRESULT hr = globalAddressList.ResolveNames(&AddressEntryTags(), mapi::EMS_AB_ADDRESS_LOOKUP, lookup, flags);
  if (FAILED(hr)) return hr;
  for (size_t j = 0; j < lookup.size(); ++j) {
    PropList& entry = list[asked[j]];
    // Unknown and ambiguous keys leave the entry unchanged. The size test protects the copy below,
    // which writes five positions.
    if (flags[j] != mapi::MAPI_RESOLVED || entry.size() < kFirstFive) continue;
    const PropList& found = lookup[j];
    // The properties of a resolved entry are found by tag, since their order is the directory's;
    // CopyAddressEntry puts them into the order the list needs. A missing one becomes an empty
    // string.
    PropList firstFive = CopyAddressEntry(Text(found, mapi::PR_DISPLAY_NAME), Text(found, mapi::PR_ADDRTYPE),
                                          Text(found, mapi::PR_EMAIL_ADDRESS), Text(found, mapi::PR_ENTRYID));
    for (size_t p = 0; p < kFirstFive; ++p) entry[p] = std::move(firstFive[p]);
  }
  return S_OK;
}

HRESULT MapSystemAdministratorToSystem(mapi::AddrBook& addressBook, mapi::AdrList& list) {
  for (PropList& e : list) {
    if (e.empty() || e[0].tag != mapi::PR_DISPLAY_NAME) continue;
    const std::string& name = e[0].s;
    if (!qvnx::base::EqualsNoCase(name, "System Administrator") && !qvnx::base::EqualsNoCase(name, ".") &&
        !qvnx::base::EqualsNoCase(name, "sysadmin")) {
      continue;
    }
    PropList firstFive;
    HRESULT hr = CreateOneOffEntry(addressBook, true, "System Administrator", "SYSTEM", "System Administrator",
                                   firstFive);
    if (FAILED(hr)) return hr;
    // A shorter entry gets only the positions it already has and is not extended.
    for (size_t p = 0; p < kFirstFive && p < e.size(); ++p) e[p] = std::move(firstFive[p]);
  }
  return S_OK;
}

HRESULT PrepareEnvelopeForReports(mapi::AddrBook& addressBook, mapi::ABContainer& globalAddressList,
                                  mapi::Message& envelope, const std::string& addressType) {
  Trace("HIM1");
  GatheredEntries gathered;
  if (FAILED(GatherAddressEntries(envelope, gathered))) return E_FAIL;
  Trace("HIM2");
  HRESULT hr = MapAddressEntries(addressBook, addressType, gathered.list);
  // The unanswered directory keeps its own code here and after ResolveBySearchKey, so the caller
  // can let the envelope wait and try again; other failures become E_FAIL.
  if (FAILED(hr)) return hr == mapi::MAPI_E_END_OF_SESSION ? hr : E_FAIL;
  if (FAILED(MapSystemAdministratorToSystem(addressBook, gathered.list))) return E_FAIL;
  Trace("HIM3");
  hr = ResolveBySearchKey(globalAddressList, gathered.list);
  if (FAILED(hr)) return hr == mapi::MAPI_E_END_OF_SESSION ? hr : E_FAIL;
  WrittenBack written;
  if (FAILED(WriteBackAddressEntries(gathered, written))) return E_FAIL;
  gathered.list.clear();
  Trace("HIM4");
  // Marking has to precede the numbering below, because `kept` receives copies of these entries.
  for (PropList& row : gathered.rows) MarkResponsible(row);
  for (PropList& e : written.recipients) MarkResponsible(e);
  Trace("HIM5");
  mapi::AdrList kept;
  // This keeps recipients of every type, so an empty `kept` means that the envelope had no
  // recipients at all.
  if (FAILED(NumberReportRecipients(addressType, gathered.rows, written.recipients, kept))) return E_FAIL;
  Trace("HIM6");
  Trace("HIM7");
  if (kept.empty()) return E_FAIL;
  Trace("HIM8");
  StripRowIds(kept);
  (void)envelope.SetProps(written.props);  // the report goes on without a property the store refuses
  // Set in a call of its own, so that a refusal of the properties above cannot take it along.
  // Unlike those, this one is required: it has the message deleted once it is submitted.
  if (FAILED(envelope.SetProps({PropValue::Bool(mapi::PR_DELETE_AFTER_SUBMIT, true)}))) return E_FAIL;
  Trace("HIM9");
  if (FAILED(envelope.ModifyRecipients(0, kept))) return E_FAIL;
  Trace("HIM10");
  Trace("HIM11");
  return S_OK;
}
