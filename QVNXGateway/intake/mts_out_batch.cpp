#include "QVNXGateway/intake/mts_out_batch.h"

#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/dispatch/call_thread.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/message_ids.h"
#include "QVNXGateway/events/trace_categories.h"
#include "QVNXGateway/exchange/finished_envelopes.h"
#include "QVNXGateway/exchange/gateway_mapi_objects.h"
#include "QVNXGateway/exchange/reports.h"
#include "QVNXGateway/flow/envelope_reader.h"
#include "QVNXGateway/flow/message_list.h"
#include "QVNXGateway/gateway/gateway_objects.h"
#include "QVNXGateway/intake/directory_wait.h"
#include "QVNXGateway/intake/envelopes_in_flight.h"
#include "QVNXGateway/intake/outbound_recipients.h"
#include "QVNXGateway/intake/page_outcomes.h"
#include "QVNXGateway/log/address_mask.h"
#include "QVNXGateway/process/process_state.h"
#include "platform/base/strings.h"
#include "platform/mapi/entry_ids.h"
#include "platform/mapi/folder_files.h"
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

// An envelope taken before whose reports could not be written, and whose every page has an outcome
// kept with it: its reports are written now (from the kept outcomes) and nothing is paged, counted or
// logged again. False
// when some page has no outcome yet; `hr` is the result of its reports.
bool ReportKnownOutcomes(BatchContext& c, const std::shared_ptr<mapi::Message>& envelope, const mapi::EntryId& id,
                         const std::string& messageClass, const PageOutcomes& outcomes, HRESULT& hr) {
  MessageRecord known;
  known.SourceMessage = envelope;
  known.EntryId = id;
  known.MessageClass = messageClass;
  c.messages->ParseMessage(known);
  ApplyPageOutcomes(known, outcomes);
  if (!NothingToPage(known)) return false;
  MarkEnvelopeTaken(id);
  if (c.settings.SendNdrOnFailure) {
    hr = ReportFinishedEnvelope(known, OutOfHoursTextOf(*c.messages), true);
  } else {
    (void)FinishTakenEnvelope(id);
  }
  return true;
}

// Hands an envelope whose recipients were processed to the message list and the call list. With
// reports on, the envelope stays in MTS-OUT (passed over as taken) until its reports are written. Rows
// whose page has an outcome kept from an earlier take are not paged again. MAPI_E_END_OF_SESSION when
// such an envelope's reports found the directory not answering (it waits for a later pass), else S_OK.
[[nodiscard]] HRESULT TakeEnvelope(BatchContext& c, std::shared_ptr<mapi::Message> envelope,
                                  const mapi::EntryId& id, const std::string& messageClass) {
  Trace("MTSOUT5");
  const PageOutcomes outcomes = ReadPageOutcomes(*envelope);
  HRESULT reported = S_OK;
  if (!outcomes.empty() && ReportKnownOutcomes(c, envelope, id, messageClass, outcomes, reported)) {
    return reported == mapi::MAPI_E_END_OF_SESSION ? reported : S_OK;
  }
  MessageRecord* record = c.messages->AddMessage(envelope, id, messageClass);
  // The message list was busy: the envelope stays in MTS-OUT and comes again with a later fetch.
  if (record == nullptr) return S_OK;
  ApplyPageOutcomes(*record, outcomes);
  MarkEnvelopeTaken(id);
  // Without reports it is finished at once. One that cannot be deleted stays taken (an event says so),
  // so that it is not paged again in this run.
  if (!c.settings.SendNdrOnFailure) (void)FinishTakenEnvelope(id);
  std::string ids;
  c.calls->AddCalls(c.settings.DialingPrefix, c.settings.AreaCode, record, ids);
  if (c.messages->CheckMessageCompletion(record) == 1) c.messages->DeleteMessage(record);
  return S_OK;
}

// Why an envelope cannot be taken, for its event; `hr` is the result of its recipient processing.
std::string UnprocessableReason(const EnvelopeContent& content, HRESULT hr) {
  if (hr == mapi::MAPI_E_NOT_ENOUGH_DISK) return "the disk of the gateway store is full";
  if (content.Rows.empty()) return "it has no recipient rows";
  for (const EnvelopeRecipientRow& row : content.Rows) {
    if (!row.EmailAddress) return "a recipient row has no address";
  }
  return "none of its recipients could be resolved to a device of this gateway";
}

// Deletes a message of MTS-OUT that is not paged. One that cannot be deleted is passed over until the
// next start, so that it is not answered again (a second event, a second report) at every pass.
void DeleteRefused(BatchContext& c, const mapi::EntryId& id) {
  if (FAILED(DeleteFromFolder(c.mtsOut, id))) MarkEnvelopeTaken(id);
}

// An envelope that cannot be taken: every recipient gets a non-delivery report, and the envelope is
// deleted once that report is written (or when its original has no sender to report to). An event says
// why; one whose report cannot be written stays in MTS-OUT for the next pass.
void RefuseEnvelope(BatchContext& c, std::shared_ptr<mapi::Message> envelope, const mapi::EntryId& id,
                    HRESULT why) {
  EnvelopeContent content;
  ReadEnvelope(*envelope, content, Trace);
  const std::string from =
      content.SenderName.empty() ? std::string() : " from " + logtext::MaskAddressText(content.SenderName);
  const std::string about =
      "The envelope \"" + content.Subject + "\"" + from + " cannot be paged: " + UnprocessableReason(content, why);
  const HRESULT hr = NdrAllRecipients(kNdrDiagUnprocessable, *envelope);
  envelope.reset();
  if (FAILED(hr)) {
    const std::string text = about + qvnx::base::Format(
        "; its non-delivery report could not be written (error 0x%08lx), so it stays in MTS-OUT.",
        static_cast<unsigned long>(static_cast<uint32_t>(hr)));
    ReportErrorEvent(kEventText, text.c_str());
    return;
  }
  const char* outcome = content.Rows.empty() ? "; it is deleted without a report."
                        : hr == S_FALSE      ? "; it has no sender to report to, and is deleted."
                                             : "; its recipients get a non-delivery report (code 15).";
  ReportErrorEvent(kEventText, (about + outcome).c_str());
  DeleteRefused(c, id);
}

// A message of MTS-OUT whose file cannot be read (not a message file, or nested too deep) can never be
// taken: it is moved out of the folder with one event, so that it is not offered at every pass. One that
// cannot be moved stays, passed over until the next start.
void SetAsideUnreadable(BatchContext& c, const mapi::EntryId& id, HRESULT readError) {
  mapi::StoreObjectId message;
  (void)mapi::ParseStoreEntryId(id, message);  // it was opened by this identifier
  const HRESULT moved = c.mtsOut.SetAsideMessage(id);
  const std::string outcome = SUCCEEDED(moved)
                                  ? "it is moved to " + mapi::UnreadableDirectory().string() + " and not taken."
                                  : std::string("it could not be moved aside and is passed over until the next start.");
  const std::string text =
      qvnx::base::Format("Unable to read message %s of MTS-OUT (error 0x%08lx); ", message.message.c_str(),
                         static_cast<unsigned long>(static_cast<uint32_t>(readError))) +
      outcome;
  ReportErrorEvent(kEventText, text.c_str());
  if (FAILED(moved)) MarkEnvelopeTaken(id);
}

// Takes one row of the batch in. False when the directory did not answer: the rest of the batch waits
// too, rather than wait for it again envelope by envelope.
bool ProcessRow(BatchContext& c, const mapi::PropList& row) {
  const mapi::PropValue* idValue = mapi::FindProp(row, mapi::PR_ENTRYID);
  if (idValue == nullptr) return true;
  const mapi::EntryId id = idValue->s;
  if (IsEnvelopeTaken(id)) return true;
  uint32_t type = 0;
  std::shared_ptr<mapi::MapiObject> object;
  const HRESULT opened = c.mtsOut.OpenEntry(id, mapi::MAPI_MODIFY | mapi::MAPI_DEFERRED_ERRORS, type, object);
  if (opened == mapi::MAPI_E_CORRUPT_DATA) {
    SetAsideUnreadable(c, id, opened);
    return true;
  }
  if (opened != S_OK) return true;
  Trace("MTSOUT4");
  auto envelope = std::dynamic_pointer_cast<mapi::Message>(object);
  if (type != mapi::MAPI_MESSAGE || !envelope) return true;
  mapi::PropList props;
  if (FAILED(envelope->GetProps({mapi::PR_MESSAGE_CLASS}, 0, props)) || props.empty() || props[0].IsError()) {
    DeleteRefused(c, id);
    return true;
  }
  const std::string messageClass = props[0].s;
  Trace(messageClass);
  if (messageClass.find("ENVELOPE.IPM") == std::string::npos) {
    ReportErrorEvent(kEventText, ("Unable to process message containing unsupported class " + messageClass).c_str());
    DeleteRefused(c, id);
    return true;
  }
  // The directory names are read before the filter drops rows; the kept rows then keep their own.
  std::vector<size_t> keptRows;
  HRESULT hr = E_FAIL;
  if (c.addressBook != nullptr && c.messages->SetDNList(*envelope) == 0 &&
      (hr = ProcessOutboundRecipients(*c.addressBook, *envelope, c.settings.AddressType, &keptRows)) == S_OK) {
    c.messages->KeepDNListRows(keptRows);
    hr = TakeEnvelope(c, std::move(envelope), id, messageClass);
  }
  if (hr == mapi::MAPI_E_END_OF_SESSION) {
    NoteDirectoryUnanswered();
    return false;
  }
  if (hr == S_OK) {
    NoteDirectoryAnswered();
    return true;
  }
  RefuseEnvelope(c, std::move(envelope), id, hr);
  return true;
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
        for (const mapi::PropList& row : block.rows) {
          if (!ProcessRow(c, row)) break;
        }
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
