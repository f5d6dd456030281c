/*
 * Both entry points look at what the object passed in still holds and return without an event when
 * there is nothing to tell. Otherwise a helper builds one text, which goes out as a single error
 * event. Statistics get one more chance to be stored before they are reported as lost, while open
 * claims can only be reported.
 */
#include "QVNXGateway/gateway/stop_notices.h"

#include <string>
#include <vector>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/flow/claim_check_list.h"
#include "QVNXGateway/log/address_mask.h"
#include "common/device/access_entry.h"
#include "common/statistics/message_statistics.h"
#include "platform/base/win32_error.h"

namespace {

// Only exactly 1 takes the singular, so 0 gives "0 failures" and 1 gives "1 failure".
std::string Counted(int32_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One open claim: whose page it was, the device it went to, the provider and the provider's tag.
std::string ClaimText(const OpenClaim& open) {
  const ClaimCheck& c = *open.Claim;
  // A claim without a sender drops the whole " from ..." part, so the text reads "the page to ..."
  // with no gap.
  const std::string from = c.SenderAddress.empty() ? "" : " from " + logtext::MaskAddressText(c.SenderAddress);
  return "the page" + from + " to " + logtext::MaskAddressText(c.SentTo) + " (device " +
         logtext::MaskAddressText(c.DeviceAddress) + ", provider " + device::MaskAccessEntry(open.AccessEntry) +
         ", claim " + c.ClaimId + ")";
}

std::string LostStatisticsText(const StatisticsCounters& lost, const std::string& path, uint32_t code) {
  return "The message statistics counted since they were last stored could not be stored in " + path +
         " when the service stopped (error code " + std::to_string(code) + "); they are lost: " +
         Counted(lost.Recipients, "recipient", "recipients") + " (" +
         Counted(lost.Successes, "success", "successes") + ", " + Counted(lost.Failures, "failure", "failures") +
         "), " + Counted(lost.BusySeconds, "busy second", "busy seconds") + ", " +
         Counted(lost.IdleSeconds, "idle second", "idle seconds") + ".";
}

std::string OpenClaimsText(const std::vector<OpenClaim>& open) {
  std::string text = "The service is stopping with " +
                     Counted(static_cast<int32_t>(open.size()), "two-way page", "two-way pages") +
                     " whose replies and delivery receipts will not be followed after the stop; tell their "
                     "senders: ";
  for (size_t i = 0; i < open.size(); ++i) text += (i == 0 ? "" : "; ") + ClaimText(open[i]);
  return text + ".";
}

}  // namespace

void SaveStatisticsAtStop(MessageStatistics& statistics) {
  // Tested before the share host, so the trace below is written only when there are counts that
  // will not be stored.
  if (statistics.GetCounters() == StatisticsCounters{}) return;
  if (statistics.GetServer().empty()) {
    TraceEvent(kTraceService, "No share host is set: the message statistics are not stored.");
    return;
  }
  const uint32_t rc = statistics.SaveWaiting();
  if (rc == ERROR_SUCCESS) return;
  // The counters are read after the failed attempt, so the event names what is still unsaved at
  // that point.
  ReportErrorEvent(kEventText, LostStatisticsText(statistics.GetCounters(), statistics.GetFilePath(), rc).c_str());
}

void ReportOpenClaims(ClaimCheckList& claims) {
  // One snapshot serves both the test and the text, so the number and the list in the event agree.
  const std::vector<OpenClaim> open = claims.OpenClaims();
  if (!open.empty()) ReportErrorEvent(kEventText, OpenClaimsText(open).c_str());
}
