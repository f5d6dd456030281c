// CPageEngineSMPP: page submission over the TX connection (paced, one submit_sm_resp awaited per
// page, matched by its sequence number) and the delivery receipts that come back on RX.

#include <memory>

#include "QVNXGateway/engine/page_text.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/peer_text.h"
#include "QVNXGateway/flow/claim_check_list.h"
#include "QVNXGateway/log/address_mask.h"
#include "QVNXGateway/log/message_log.h"
#include "QVNXGateway/smpp/page_engine_smpp.h"
#include "QVNXGateway/smpp/smpp_receipt.h"
#include "QVNXGateway/smpp/smpp_requests.h"
#include "platform/base/strings.h"
#include "platform/sync/clock.h"

namespace {

constexpr uint32_t kResponseWaitMs = 30000;
constexpr uint32_t kLinkCheckWaitMs = 60000;
constexpr uint32_t kThrottledWaitMs = 15000;
constexpr uint32_t kVendorRetryWaitMs = 30000;

// submit_sm_resp statuses the engine tells apart.
constexpr uint32_t kStatusInvalidDestination = 11;
constexpr uint32_t kStatusVendorInvalidDestination = 102;
constexpr uint32_t kStatusQueueFull = 20;
constexpr uint32_t kStatusSubmitFailed = 69;
constexpr uint32_t kStatusVendorTryLater = 100;
constexpr uint32_t kStatusThrottled = 88;
constexpr uint32_t kStatusVendorRetryLater = 1040;

constexpr const char* kReceiptSubject = "Text Message Delivery Receipt";

bool IsInvalidPin(uint32_t status) {
  return status == kStatusInvalidDestination || status == kStatusVendorInvalidDestination;
}

}  // namespace

uint32_t CPageEngineSMPP::SendPage(QueuedPage& page, const std::string& text) {
  TraceSelf("CPageEngineSMPP::SendPage");
  SetErrorCode(0);
  const int sent = page.ReplyChoices != nullptr ? 1 : 0;
  for (int32_t attempt = 0; attempt <= Retries();) {
    if (!TxBound()) {
      SetErrorCode(kEventNotBound);  // no work-file result: the next entry takes the page
      return ErrorCode();
    }
    uint32_t status = 0;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      status = m_submitStatus;
    }
    if (status == kStatusVendorRetryLater) PumpMessages(kVendorRetryWaitMs);
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_sending = true;
      qvnx::sync::GetClock().WaitFor(m_cv, lock, kLinkCheckWaitMs, [this] { return !m_linkCheck; });
    }
    const int accepted = TrySendPage(page.Pin, text, page.TwoWay, page.SenderAddress, page.SentTo, page.Address,
                                     page.ReportRequested);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_sending = false;
      status = m_submitStatus;
    }
    if (accepted) {
      if (MessageLog* log = Log()) log->LogSMPPResult(page.MessageId, 0, AccessEntry(), sent);
      return ErrorCode();
    }
    if (ErrorCode() == kEventNoSubmitResponse) {
      ++attempt;  // no answer: the statuses below belong to an earlier page
      continue;
    }
    if (IsInvalidPin(status)) break;
    ++attempt;
    if (status == kStatusThrottled) {
      PumpMessages(kThrottledWaitMs);
      // Slower for the rest of the engine's life.
      m_submitIntervalMs = SlowerInterval(m_submitIntervalMs);
      TraceSelf(qvnx::base::Format("CPageEngineSMPP: throttled, submit interval now %u ms", m_submitIntervalMs));
    }
  }
  if (MessageLog* log = Log()) log->LogSMPPResult(page.MessageId, static_cast<int32_t>(ErrorCode()), AccessEntry(), sent);
  return ErrorCode();
}

uint32_t CPageEngineSMPP::SlowerInterval(uint32_t intervalMs) {
  double rate = 1000.0 / (intervalMs == 0 ? 1 : intervalMs);
  if (rate >= 2.0) {
    rate -= 1.0;
  } else if (rate >= 0.2) {
    rate -= 0.1;
  }
  return static_cast<uint32_t>(1000.0 / rate);
}

void CPageEngineSMPP::PageNotSent(QueuedPage& page) {
  if (ErrorCode() == kErrorDelayed) {
    if (page.Status != nullptr) page.Status->store(kPageDelayed);
    return;
  }
  FailPage(page);
}

// Sends the submit_sm once the submit interval has passed; false (and the error code) when nothing went
// out.
bool CPageEngineSMPP::SendSubmit(const std::string& destination, const std::string& body, bool deliveryReport) {
  if (m_submitted) {
    const uint32_t elapsed = qvnx::sync::TickCount() - m_lastSubmitTick;
    if (elapsed < m_submitIntervalMs) PumpMessages(m_submitIntervalMs - elapsed);
  }
  const smpp::SubmitNumbers numbers{m_settings.SourceTon, m_settings.SourceNpi, m_settings.DestTon,
                                    m_settings.DestNpi};
  uint32_t rc = 0;
  bool requested = false;
  {
    // The lock is held until the sequence number is known, so that the response (on the kit's
    // thread) is matched against the right number.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_submitPending = true;
    m_submitSequence = 0;
    TraceSelf("CPageEngineSMPP::sending submit_sm");
    uint32_t sequence = 0;
    requested = smpp::SendSubmitSM(m_tx.Handle, destination, m_settings.SourceAddress, body, deliveryReport, numbers,
                                   &rc, &sequence);
    m_submitSequence = sequence;
    if (!requested) {
      // Nothing went out, so no answer can come: the page is refused now, with the kit's reason as its
      // status, rather than after the response time as if the SMSC were silent.
      m_submitPending = false;
      m_submitStatus = rc;
    }
  }
  if (!requested) {
    TraceSelf("CPageEngineSMPP::submit_sm not sent: " + qvnx::smsc::SxResultText(rc));
    SetErrorCode(kEventSubmitRefused);
    return false;
  }
  m_lastSubmitTick = qvnx::sync::TickCount();
  m_submitted = true;
  return true;
}

// Waits for the submit_sm's answer: its status and message id, or false (and the error code) when none
// came in the response time.
bool CPageEngineSMPP::AwaitSubmitResponse(uint32_t& status, std::string& messageId) {
  WaitUntil(kResponseWaitMs, [this] { return !m_submitPending; });
  TraceSelf("CPageEngineSMPP::delay done");
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_submitPending) {
    m_submitPending = false;
    m_submitSequence = 0;  // its answer, should it still come, is dropped
    TraceSelf("CPageEngineSMPP::page still in progress");
    SetErrorCode(kEventNoSubmitResponse);
    return false;
  }
  status = m_submitStatus;
  messageId = m_lastMessageId;
  return true;
}

// What a submit_sm_resp status makes of the page: 1 sent or delayed (the error code says which), 0 failed.
int CPageEngineSMPP::PageResult(uint32_t status) {
  switch (status) {
    case 0:
      SetErrorCode(0);
      return 1;
    case kStatusQueueFull:
    case kStatusSubmitFailed:
    case kStatusVendorTryLater:
      SetErrorCode(kErrorDelayed);
      return 1;
    case kStatusInvalidDestination:
    case kStatusVendorInvalidDestination:
      SetErrorCode(kEventInvalidPin);
      return 0;
    default:
      SetErrorCode(kEventSubmitRefused);
      return 0;
  }
}

int CPageEngineSMPP::TrySendPage(const std::string& pinDigits, const std::string& text, int32_t twoWay,
                                 const std::string& senderAddress, const std::string& sentTo,
                                 const std::string& deviceAddress, int32_t deliveryReport) {
  TraceSelf("CPageEngineSMPP::TrySendPage");
  const std::string destination = m_settings.DestinationPrefix + KeepDigits(pinDigits);
  if (!SendSubmit(destination, BlankControlBytes(text), deliveryReport != 0)) return 0;
  uint32_t status = 0;
  std::string messageId;
  if (!AwaitSubmitResponse(status, messageId)) return 0;

  if (twoWay != 0 && deliveryReport != 0 && status == 0) {
    TraceSelf("Claim Check is >" + PeerText(messageId) + "<");
    if (ClaimCheckList* claims = ClaimList()) {
      claims->AddClaim(messageId, destination, AccessEntry(), senderAddress, sentTo, deviceAddress, deliveryReport);
    }
  }
  TraceSelf(qvnx::base::Format("CPageEngineSMPP::ulReturnCode=%lu", static_cast<unsigned long>(status)));
  return PageResult(status);
}

void CPageEngineSMPP::HandleDeliveryReceipt(const std::string& text) {
  const std::string id = ReceiptId(text);
  TraceSelf(PeerText(id));
  ClaimCheckList* claims = ClaimList();
  std::shared_ptr<ClaimCheck> claim = claims != nullptr ? claims->FindClaim(AccessEntry(), id) : nullptr;
  if (!claim) return;
  if (!ReceiptSaysDelivered(text)) {
    // Not delivered (or not yet): no "has been received by" mail; the administrator sees why.
    TraceEvent(kTraceAlways, "SMPP delivery receipt for claim " + PeerText(id) + " reports " +
                                 PeerText(ReceiptStat(text)) + ": no receipt mail sent.");
    return;
  }
  if (claim->ReportFlag.exchange(0) == 0) return;  // not asked for, or answered before
  claim->Done.store(1);
  const std::string body = "Your message has been received by " + logtext::MaskAddressText(claim->SentTo) + ".";
  MailSubmitter mail;
  {
    std::lock_guard<std::mutex> lock(m_mailMutex);
    mail = m_mail;
  }
  if (mail) {
    mail(claim->SentTo, claim->DeviceAddress, claim->SenderAddress, kReceiptSubject, body);
  } else {
    TraceSelf("No mail link for \"" + std::string(kReceiptSubject) + "\" to " + claim->SenderAddress + ".");
  }
}

void CPageEngineSMPP::SetMailSubmitter(MailSubmitter submit) {
  std::lock_guard<std::mutex> lock(m_mailMutex);
  m_mail = std::move(submit);
}
