#include "QVNXGateway/intake/mts_out_batch.h"

#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/dispatch/call_thread.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/message_ids.h"
#include "QVNXGateway/events/trace_categories.h"
#include "QVNXGateway/exchange/gateway_mapi_objects.h"
#include "QVNXGateway/exchange/reports.h"
#include "QVNXGateway/flow/envelope_reader.h"
#include "QVNXGateway/flow/message_list.h"
#include "QVNXGateway/gateway/gateway_objects.h"
#include "QVNXGateway/intake/envelopes_in_flight.h"
#include "QVNXGateway/intake/outbound_recipients.h"
#include "QVNXGateway/process/process_state.h"
#include "platform/base/strings.h"
#include "platform/mapi/prop_tags.h"

namespace mapi = qvnx::mapi;

namespace {

void Trace(const std::string& text) { TraceEvent(kTraceService, text); }

struct BatchContext {
  mapi::Folder& mtsOut;
  mapi::AddrBook* addressBook;
  MessageList* messages;
  CallThread* calls;
  const GatewayConfiguration& settings;
};

// Hands an envelope whose recipients were processed to the message list and the call list. With
// reports on, the envelope stays in MTS-OUT (passed over as taken) until its reports are written.
void TakeEnvelope(BatchContext& c, std::shared_ptr<mapi::Message> envelope, const mapi::EntryId& id,
                  const std::string& messageClass) {
  Trace("MTSOUT5");
  MessageRecord* record = c.messages->AddMessage(envelope, id, messageClass);
  // The message list was busy: the envelope stays in MTS-OUT and comes again with a later fetch.
  if (record == nullptr) return;
  if (c.settings.SendNdrOnFailure) {
    MarkEnvelopeTaken(id);
  } else {
    DeleteFromFolder(c.mtsOut, id);
  }
  std::string ids;
  c.calls->AddCalls(c.settings.DialingPrefix, c.settings.AreaCode, record, ids);
  if (c.messages->CheckMessageCompletion(record) == 1) c.messages->DeleteMessage(record);
}

// Why an envelope cannot be taken, for its event.
std::string UnprocessableReason(const EnvelopeContent& content) {
  if (content.Rows.empty()) return "it has no recipient rows";
  for (const EnvelopeRecipientRow& row : content.Rows) {
    if (!row.EmailAddress) return "a recipient row has no address";
  }
  return "none of its recipients could be resolved to a device of this gateway";
}

// An envelope that cannot be taken: every recipient gets a non-delivery report, and the envelope is
// deleted once that report is written. An event says why; one whose report cannot be written stays in
// MTS-OUT for the next pass.
void RefuseEnvelope(BatchContext& c, std::shared_ptr<mapi::Message> envelope, const mapi::EntryId& id) {
  EnvelopeContent content;
  ReadEnvelope(*envelope, content, Trace);
  const std::string about = "The envelope \"" + content.Subject + "\" from " + content.SenderName +
                            " cannot be paged: " + UnprocessableReason(content);
  const HRESULT hr = NdrAllRecipients(kNdrDiagUnprocessable, *envelope);
  envelope.reset();
  if (FAILED(hr)) {
    const std::string text = about + qvnx::base::Format(
        "; its non-delivery report could not be written (error 0x%08lx), so it stays in MTS-OUT.",
        static_cast<unsigned long>(static_cast<uint32_t>(hr)));
    ReportErrorEvent(kEventText, text.c_str());
    return;
  }
  ReportErrorEvent(kEventText, (about + (content.Rows.empty() ? "; it is deleted without a report."
                                                   : "; its recipients get a non-delivery report (code 15)."))
                                   .c_str());
  DeleteFromFolder(c.mtsOut, id);
}

void ProcessRow(BatchContext& c, const mapi::PropList& row) {
  const mapi::PropValue* idValue = mapi::FindProp(row, mapi::PR_ENTRYID);
  if (idValue == nullptr) return;
  const mapi::EntryId id = idValue->s;
  if (IsEnvelopeTaken(id)) return;
  uint32_t type = 0;
  std::shared_ptr<mapi::MapiObject> object;
  if (c.mtsOut.OpenEntry(id, mapi::MAPI_MODIFY | mapi::MAPI_DEFERRED_ERRORS, type, object) != S_OK) return;
  Trace("MTSOUT4");
  auto envelope = std::dynamic_pointer_cast<mapi::Message>(object);
  if (type != mapi::MAPI_MESSAGE || !envelope) return;
  mapi::PropList props;
  if (FAILED(envelope->GetProps({mapi::PR_MESSAGE_CLASS}, 0, props)) || props.empty() || props[0].IsError()) {
    DeleteFromFolder(c.mtsOut, id);
    return;
  }
  const std::string messageClass = props[0].s;
  Trace(messageClass);
  if (messageClass.find("ENVELOPE.IPM") == std::string::npos) {
    ReportErrorEvent(kEventText, ("Unable to process message containing unsupported class " + messageClass).c_str());
    DeleteFromFolder(c.mtsOut, id);
    return;
  }
  // The directory names are read before the filter drops rows; the kept rows then keep their own.
  std::vector<size_t> keptRows;
  if (c.addressBook != nullptr && c.messages->SetDNList(*envelope) == 0 &&
      ProcessOutboundRecipients(*c.addressBook, *envelope, c.settings.AddressType, &keptRows) == S_OK) {
    c.messages->KeepDNListRows(keptRows);
    TakeEnvelope(c, std::move(envelope), id, messageClass);
    return;
  }
  RefuseEnvelope(c, std::move(envelope), id);
}

}  // namespace

uint32_t ProcessMtsOutBatch(NewMailHandlerBlock& block) {
  Trace("MTSOUT1");
  if (IsGatewayShutdown() || Process().intake.batch_running.exchange(true)) return 0;
  std::shared_ptr<qvnx::sync::CriticalSection> lock = DispatchLockReference();
  std::shared_ptr<mapi::Folder> mtsOut = GetMtsOutFolder();
  if (lock && mtsOut) {
    qvnx::sync::CriticalSectionLock pass(*lock);
    Trace("MTSOUT2");
    Trace("MTSOUT3");
    // The stop may have been seen while this batch waited for the lock: its rows stay for the next start.
    MessageList* messages = GetMessageList();
    CallThread* calls = GetCallThread();
    if (!IsGatewayShutdown() && messages != nullptr && calls != nullptr) {
      std::shared_ptr<mapi::AddrBook> book = GetGatewayAddressBook();
      BatchContext c{*mtsOut, book.get(), messages, calls, Configuration()};
      if (block.suppressBatch != 1) {
        for (const mapi::PropList& row : block.rows) ProcessRow(c, row);
      }
    }
    Trace("MTSOUT6");
  }
  Process().intake.batch_running.store(false);
  return 0;
}

HRESULT DeleteFromFolder(mapi::Folder& folder, const mapi::EntryId& entryId) {
  return folder.DeleteMessages({entryId}, 0) == S_OK ? S_OK : E_FAIL;
}
