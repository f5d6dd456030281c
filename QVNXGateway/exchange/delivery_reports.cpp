/*
 * Turns the page status of each recipient of a message into delivery or non-delivery reports on
 * its source envelope. The envelope is prepared first, then its recipient rows are read and sorted
 * into two lists, and each list is sent with one call. A failure before the sending returns at
 * once, so no report has gone out by then.
 */
#include "QVNXGateway/exchange/delivery_reports.h"

#include <memory>

#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/message_ids.h"
#include "QVNXGateway/events/trace_categories.h"
#include "QVNXGateway/exchange/gateway_mapi_objects.h"
#include "QVNXGateway/exchange/reports.h"
#include "QVNXGateway/flow/message_record.h"
#include "QVNXGateway/flow/page_status.h"
#include "QVNXGateway/intake/report_envelope.h"
#include "platform/base/strings.h"
#include "platform/mapi/prop_tags.h"
#include "platform/mapi/table.h"

namespace mapi = qvnx::mapi;
using mapi::PropValue;

namespace {

// The numbered marks show how far a run came: NDR2 without NDR3 means that the recipient table
// could not be had. They appear only while the service trace bit is set.
void Trace(std::string_view text) { TraceEvent(kTraceService, text); }

// The supplementary text of a non-delivered recipient.
std::string SupplementaryText(int32_t status, const MessageRecord& message, int32_t index,
                              const OutOfHoursText& outOfHoursText) {
  // The texts start on a new line; without a callback, an out-of-hours page gets the line feed
  // alone.
  switch (status) {
    case kPageOutsideHours:
      return "\n" + (outOfHoursText ? outOfHoursText(message, index) : std::string());
    case kPageInvalidAddress:
      return "\n" + Configuration().InvalidAddressNdrText;
    case kPageFailed:
      return "\n" + Configuration().NdrText;
    default:
      return "";
  }
}

[[nodiscard]] HRESULT WriteDeliveryReports(const MessageRecord& message, const OutOfHoursText& outOfHoursText,
                                           const RecipientStatusOf& statusOf) {
  Trace("NDR1");
  mapi::Message* envelope = message.SourceMessage.get();
  // Without a source envelope there is nothing to report on, which counts as success.
  if (envelope == nullptr) return S_OK;
  std::shared_ptr<mapi::AddrBook> addressBook = GetGatewayAddressBook();
  std::shared_ptr<mapi::ABContainer> globalAddressList = GetGlobalAddressList();
  if (!addressBook || !globalAddressList) return E_UNEXPECTED;
  HRESULT hr = PrepareEnvelopeForReports(*addressBook, *globalAddressList, *envelope, Configuration().AddressType);
  if (FAILED(hr)) return hr;
  Trace("NDR2");
  std::shared_ptr<mapi::Table> table;
  if (FAILED(hr = envelope->GetRecipientTable(mapi::MAPI_DEFERRED_ERRORS, table))) return hr;
  Trace("NDR3");
  mapi::RowSet rows;
  if (FAILED(hr = mapi::HrQueryAllRows(*table, nullptr, nullptr, 0, rows))) return hr;
  Trace("NDR4");
  mapi::AdrList ndrs, drs;
  Trace("NDR5");
  for (size_t i = 0; i < rows.size(); ++i) {
    const int32_t index = static_cast<int32_t>(i);
    // The row position serves as the recipient index, so the rows must come in the same order as
    // the statuses. A given statusOf takes the place of the statuses recorded in the message.
    const int32_t status = statusOf ? statusOf(index) : GetRecipientStatus(&message, index);
    // Sent goes to the delivery list, while delayed and already reported recipients go to neither.
    // Every other status, including one without a text of its own, becomes a non-delivery.
    if (status == kPageSent) {
      drs.push_back(DrRecipientDefaults(rows[i]));
    } else if (status != kPageDelayed && status != kPageAlreadyReported) {
      mapi::PropList ndr = NdrRecipientDefaults(
          rows[i], {PropValue::String(mapi::PR_SUPPLEMENTARY_INFO,
                                      SupplementaryText(status, message, index, outOfHoursText))});
      // The page status itself is the diagnostic code, so changing a status number changes what
      // the report carries.
      mapi::SetProp(ndr, PropValue::Long(mapi::PR_NDR_DIAG_CODE, status));
      ndrs.push_back(std::move(ndr));
      Trace("NDR10");
    }
  }
  Trace("NDR12");
  const HRESULT ndr = SendNdr(ndrs, envelope);
  Trace("NDR13");
  // Runs even if the non-delivery reports failed, so that delivered recipients still get theirs.
  const HRESULT dr = SendDr(drs, envelope);
  Trace("NDR16");
  // If both calls fail, the caller sees only the error of the non-delivery reports.
  return FAILED(ndr) ? ndr : dr;
}

}  // namespace

HRESULT SendDeliveryReports(const MessageRecord& message, const OutOfHoursText& outOfHoursText,
                            const RecipientStatusOf& statusOf) {
  return WriteDeliveryReports(message, outOfHoursText, statusOf);
}
