#include "QVNXGateway/exchange/finished_envelopes.h"

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/message_ids.h"
#include "QVNXGateway/flow/message_list.h"
#include "QVNXGateway/flow/message_record.h"
#include "QVNXGateway/flow/page_status.h"
#include "QVNXGateway/intake/envelopes_in_flight.h"
#include "QVNXGateway/intake/page_outcomes.h"
#include "platform/base/strings.h"
#include "platform/mapi/mapi_types.h"

namespace {

bool HasRecipientsWithStatus(const MessageRecord& message, int32_t status) {
  for (const auto& r : message.Recipients) {
    if (r->Status.load() == status) return true;
  }
  return false;
}

void ReportUnwritten(const MessageRecord& message, HRESULT hr, bool outcomesKept) {
  const char* next = outcomesKept ? "; its envelope stays in MTS-OUT with the outcome of each page, and its reports "
                                    "are written on a later pass without paging again."
                                  : ", nor the outcomes of its pages; its envelope stays in MTS-OUT and is taken "
                                    "again at the next start.";
  const std::string text =
      qvnx::base::Format("The reports of the message \"%s\" could not be written (error 0x%08lx)",
                         message.Subject.c_str(), static_cast<unsigned long>(static_cast<uint32_t>(hr))) +
      next;
  ReportErrorEvent(kEventText, text.c_str());
}

}  // namespace

OutOfHoursText OutOfHoursTextOf(const MessageList& list) {
  return [&list](const MessageRecord& m, int32_t index) {
    std::string text;
    list.GetRecipientNDRMessage(&m, index, text);
    return text;
  };
}

HRESULT ReportFinishedEnvelope(const MessageRecord& message, const OutOfHoursText& outOfHoursText, bool again) {
  // Rows the message list counts as reported whose report is still owed (a held message's earlier round
  // whose reports failed; an envelope taken again with kept outcomes): their outcomes are in the file,
  // and they are reported now, from there.
  PageOutcomes unreported;
  if (HasRecipientsWithStatus(message, kPageAlreadyReported)) {
    for (const auto& [row, outcome] : ReadKeptPageOutcomes(message.EntryId)) {
      if (outcome != kPageAlreadyReported) unreported[row] = outcome;
    }
  }
  const auto statusOf = [&](int32_t index) {
    const int32_t status = GetRecipientStatus(&message, index);
    const auto kept = unreported.find(index);
    return status == kPageAlreadyReported && kept != unreported.end() ? kept->second : status;
  };
  const bool held = HasRecipientsWithStatus(message, kPageDelayed);
  const HRESULT hr = SendDeliveryReports(message, outOfHoursText, statusOf);
  if (SUCCEEDED(hr)) {
    // A failed delete is an event of its own, and the envelope stays taken for the rest of the run. A
    // held message's envelope waits for its delayed recipients; a restart meanwhile pages only those.
    if (!held) {
      (void)FinishTakenEnvelope(message.EntryId);
    } else {
      (void)KeepPageOutcomes(message, true);
    }
    return hr;
  }
  const bool kept = SUCCEEDED(KeepPageOutcomes(message, false));
  if (!(again && kept && hr == qvnx::mapi::MAPI_E_END_OF_SESSION)) ReportUnwritten(message, hr, kept);
  if (kept && !held) ReleaseTakenEnvelope(message.EntryId);
  return hr;
}
