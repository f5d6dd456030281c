#include "QVNXGateway/exchange/exchange_wiring.h"

#include "QVNXGateway/dispatch/call_thread.h"
#include "QVNXGateway/exchange/finished_envelopes.h"
#include "QVNXGateway/exchange/gateway_logon.h"
#include "QVNXGateway/exchange/gateway_mapi_objects.h"
#include "QVNXGateway/exchange/report_properties.h"
#include "QVNXGateway/exchange/mail_submission.h"
#include "QVNXGateway/exchange/smtp_address.h"
#include "QVNXGateway/flow/message_list.h"
#include "QVNXGateway/flow/page_status.h"
#include "QVNXGateway/intake/envelopes_in_flight.h"
#include "QVNXGateway/intake/mts_out_batch.h"
#include "QVNXGateway/intake/new_mail_handler.h"
#include "QVNXGateway/process/process_state.h"
#include "QVNXGateway/smtp/page_engine_smtp.h"

#include <mutex>
#include <string>

namespace {

// Before the intake starts, MTS-IN is emptied: reports and mails that could not be submitted before.
[[nodiscard]] HRESULT StartIntake(const std::string& addressType) {
  std::shared_ptr<qvnx::mapi::Folder> mtsIn = GetMtsInFolder();
  if (!mtsIn) return E_UNEXPECTED;
  HRESULT hr = mtsIn->EmptyFolder(0);
  if (FAILED(hr)) return hr;
  return StartNewMailHandler(0, 0xFFFFFFFF, 1000, 1, addressType, "\\out\\", ProcessMtsOutBatch);
}

}  // namespace

void AddExchangeLinkParts(ExchangeLink& link) {
  link.logon = [] { return HrExchangeGatewayLogon(); };
  link.logoff = [] { ExchangeGatewayLogoff(); };
  link.build_global_domain_id = [](const std::string& x400Address) {
    std::string id;
    HRESULT hr = BuildGlobalDomainId(x400Address, ":;", id);
    if (SUCCEEDED(hr)) {
      ExchangeState& s = Process().exchange;
      std::lock_guard<std::mutex> g(s.domain_lock);
      s.global_domain_id = std::move(id);
    }
    return hr;
  };
  link.free_global_domain_id = [] {
    ExchangeState& s = Process().exchange;
    std::lock_guard<std::mutex> g(s.domain_lock);
    s.global_domain_id.clear();
  };
  link.start_intake = [](const std::string& addressType) { return StartIntake(addressType); };
  link.wait_for_new_mail_threads = [] { return WaitForNewMailHandler(); };
  link.wire = [](MessageList& messages, CallThread& dispatcher) {
    // Both outlive every finished message and every call thread: the teardown ends those first.
    messages.SetDeliveryReports([outOfHours = OutOfHoursTextOf(messages)](const MessageRecord& message) {
      ReportFinishedEnvelope(message, outOfHours);
    });
    // The receipt or reply is traced by the submission; a mail that cannot be submitted is dropped after
    // the submission has written its error event.
    dispatcher.SetMailSubmitter([](const std::string& fromName, const std::string& fromAddress,
                                   const std::string& toName, const std::string& subject, const std::string& body) {
      (void)SubmitMailToExchange(fromName, fromAddress, toName, subject, body);
    });
    // SMTP pages from Exchange users go out with their primary SMTP address as the sender.
    SetSmtpAddressLookup(MAPI_GetSMTPAddress);
  };
}
