/*
 * Turns the recipients of a taken envelope into the form the gateway pages from, as one sequence
 * that stops at the first failure. The gathered entries are mapped, written back into properties
 * and recipients, filtered by address type, and only then put on the envelope, whose save is the
 * last step. The lists stay parallel up to the filter, which is what lets a kept recipient be
 * traced back to its original row.
 */
#include "QVNXGateway/intake/outbound_recipients.h"

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/trace_categories.h"
#include "QVNXGateway/intake/address_entries.h"
#include "QVNXGateway/intake/recipient_filter.h"
#include "platform/mapi/prop_tags.h"

namespace mapi = qvnx::mapi;

namespace {

void Trace(const char* text) { TraceEvent(kTraceService, text); }

}  // namespace

HRESULT ProcessOutboundRecipients(mapi::AddrBook& addressBook, mapi::Message& envelope, const std::string& addressType,
                                  std::vector<size_t>* keptRows) {
  Trace("EXP1");
  GatheredEntries gathered;
  if (FAILED(GatherAddressEntries(envelope, gathered))) return E_FAIL;
  Trace("EXP1a");
  // A directory that does not answer is told apart: the envelope waits for it instead of being refused.
  const HRESULT mapped = MapAddressEntries(addressBook, addressType, gathered.list);
  if (FAILED(mapped)) return mapped == mapi::MAPI_E_END_OF_SESSION ? mapped : E_FAIL;
  Trace("EXP1b");
  if (FAILED(MapSystemAdministrator(addressBook, addressType, gathered.list))) return E_FAIL;
  Trace("EXP1c");
  WrittenBack written;
  if (FAILED(WriteBackAddressEntries(gathered, written))) return E_FAIL;
  gathered.list.clear();
  Trace("EXP2");
  mapi::AdrList kept;
  // The `true` makes a recipient without PR_RESPONSIBILITY count as the gateway's own, so it is
  // dropped when its type differs from addressType.
  HRESULT hr = FilterOutboundRecipients(true, false, addressType, gathered.rows, written.recipients, kept);
  Trace("EXP3");
  Trace("EXP4");
  Trace("EXP5");
  if (FAILED(hr) || kept.empty()) return E_FAIL;
  Trace("EXP6");
  Trace("EXP7");
  if (keptRows != nullptr) {
    keptRows->clear();
    // PR_ROWID holds the position before filtering: if row 1 of rows 0, 1 and 2 was dropped,
    // keptRows becomes {0, 2}. This has to run before StripRowIds clears those values. Later steps
    // can still fail, so the caller should use keptRows only after success.
    for (const mapi::PropList& e : kept) {
      const mapi::PropValue* row = mapi::FindProp(e, mapi::PR_ROWID);
      keptRows->push_back(row != nullptr ? static_cast<size_t>(row->l) : keptRows->size());
    }
  }
  StripRowIds(kept);
  Trace("EXP8");
  if (FAILED(envelope.SetProps(written.props))) return E_FAIL;
  Trace("EXP9");
  for (mapi::PropList& e : kept) {
    mapi::PropValue* type = mapi::FindProp(e, mapi::PR_RECIPIENT_TYPE);
    // In MAPI, recipient type 0 is the originator and 1 is a To recipient.
    if (type != nullptr && type->l == 0) type->l = 1;
  }
  // Flags of 0 replace the whole recipient table, which is how the dropped recipients leave the
  // envelope.
  if (FAILED(envelope.ModifyRecipients(0, kept))) return E_FAIL;
  Trace("EXP10");
  // The store's own code (a full disk among them) tells the intake's event why the envelope is refused.
  const HRESULT saved = envelope.SaveChanges(mapi::KEEP_OPEN_READWRITE | mapi::MAPI_DEFERRED_ERRORS);
  if (FAILED(saved)) return saved;
  Trace("EXP11");
  Trace("EXP12");
  return S_OK;
}
