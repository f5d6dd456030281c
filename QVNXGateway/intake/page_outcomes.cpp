/*
 * Stores page results on the recipient rows of an envelope and brings them back into a message
 * record. The link between the two is the row's position in the recipient table, which must equal
 * the recipient's Index. KeepPageOutcomes writes through a separately opened envelope and saves
 * it; the read functions return a map that ApplyPageOutcomes uses to mark recipients as done,
 * after which NothingToPage tells whether any are still pending.
 */
#include "QVNXGateway/intake/page_outcomes.h"

#include "QVNXGateway/exchange/gateway_mapi_objects.h"
#include "QVNXGateway/flow/message_record.h"
#include "QVNXGateway/flow/page_status.h"
#include "platform/mapi/prop_tags.h"
#include "platform/mapi/table.h"

namespace mapi = qvnx::mapi;

namespace {

// Asks for every column with no restriction, no sort order and no row limit. A filter or a sort
// here would shift positions and attach outcomes to the wrong recipients.
[[nodiscard]] HRESULT ReadRows(mapi::Message& envelope, mapi::RowSet& rows) {
  std::shared_ptr<mapi::Table> table;
  HRESULT hr = envelope.GetRecipientTable(mapi::MAPI_DEFERRED_ERRORS, table);
  if (SUCCEEDED(hr)) hr = mapi::HrQueryAllRows(*table, nullptr, nullptr, 0, rows);
  return hr;
}

// The envelope `entryId` of MTS-OUT, opened on its own (not the message list's copy, which the reports
// change without saving).
[[nodiscard]] HRESULT OpenKeptEnvelope(const std::string& entryId, uint32_t flags,
                                       std::shared_ptr<mapi::Message>& out) {
  std::shared_ptr<mapi::Folder> mtsOut = GetMtsOutFolder();
  if (!mtsOut) return E_FAIL;
  uint32_t type = 0;
  std::shared_ptr<mapi::MapiObject> object;
  HRESULT hr = mtsOut->OpenEntry(entryId, flags, type, object);
  if (FAILED(hr)) return hr;
  out = std::dynamic_pointer_cast<mapi::Message>(object);
  return out ? S_OK : E_FAIL;
}

// Matches on Index and not on the position in Recipients, so a table row without a recipient gives
// null. The pointer belongs to `message`.
const RecipientRecord* RecipientOfRow(const MessageRecord& message, int32_t row) {
  for (const auto& r : message.Recipients) {
    if (r->Index == row) return r.get();
  }
  return nullptr;
}

}  // namespace

PageOutcomes ReadPageOutcomes(mapi::Message& envelope) {
  PageOutcomes outcomes;
  mapi::RowSet rows;
  if (FAILED(ReadRows(envelope, rows))) return outcomes;
  for (size_t i = 0; i < rows.size(); ++i) {
    const mapi::PropValue* outcome = mapi::FindProp(rows[i], mapi::PR_PAGE_OUTCOME);
    if (outcome != nullptr) outcomes[static_cast<int32_t>(i)] = outcome->l;
  }
  return outcomes;
}

PageOutcomes ReadKeptPageOutcomes(const std::string& entryId) {
  std::shared_ptr<mapi::Message> envelope;
  if (FAILED(OpenKeptEnvelope(entryId, 0, envelope))) return {};
  return ReadPageOutcomes(*envelope);
}

HRESULT KeepPageOutcomes(const MessageRecord& message, bool reported) {
  std::shared_ptr<mapi::Message> envelope;
  HRESULT hr = OpenKeptEnvelope(message.EntryId, mapi::MAPI_MODIFY, envelope);
  mapi::RowSet rows;
  if (SUCCEEDED(hr)) hr = ReadRows(*envelope, rows);
  if (FAILED(hr)) return hr;
  for (size_t i = 0; i < rows.size(); ++i) {
    const RecipientRecord* recipient = RecipientOfRow(message, static_cast<int32_t>(i));
    if (recipient == nullptr) continue;
    // The status is read once, so the tests below and the value written agree even if it changes
    // meanwhile.
    const int32_t status = recipient->Status.load();
    if (status == kPagePending || status == kPageDelayed) continue;
    // A row may hold kPageSent while ApplyPageOutcomes has set its recipient to
    // kPageAlreadyReported. Writing that status back would lose the real result, from which the
    // report is still to be written. With `reported` the report exists, so the row is overwritten.
    if (status == kPageAlreadyReported && !reported && mapi::FindProp(rows[i], mapi::PR_PAGE_OUTCOME) != nullptr) {
      continue;
    }
    mapi::SetProp(rows[i], mapi::PropValue::Long(mapi::PR_PAGE_OUTCOME, reported ? kPageAlreadyReported : status));
  }
  // The full set of rows goes back, skipped ones included, because flags of 0 replace the table
  // and a row left out would be lost.
  hr = envelope->ModifyRecipients(0, rows);
  if (SUCCEEDED(hr)) hr = envelope->SaveChanges(0);
  return hr;
}

void ApplyPageOutcomes(MessageRecord& message, const PageOutcomes& outcomes) {
  for (const auto& r : message.Recipients) {
    const auto outcome = outcomes.find(r->Index);
    // Only the presence of an outcome counts here; its value is not copied into the record.
    if (outcome != outcomes.end()) r->Status = kPageAlreadyReported;
  }
}

// A delayed recipient does not count as pending, and a message without recipients gives true.
bool NothingToPage(const MessageRecord& message) {
  for (const auto& r : message.Recipients) {
    if (r->Status.load() == kPagePending) return false;
  }
  return true;
}
