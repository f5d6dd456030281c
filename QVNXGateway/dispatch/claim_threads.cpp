// The claim-check threads: ask one provider about its outstanding two-way pages and mail delivery
// receipts and device replies back to the senders.

#include <string>
#include <vector>

#include "QVNXGateway/dispatch/call_thread.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/flow/claim_check_list.h"
#include "QVNXGateway/log/address_mask.h"
#include "common/device/access_entry.h"

namespace {

constexpr const char* kReceiptSubject = "Text Message Delivery Receipt";
constexpr const char* kReplySubject = "Reply from Text Message Device";

void TraceClaims(const std::string& text) { TraceEvent(kTraceDispatcher, text); }

}  // namespace

void CallThread::SubmitMail(const std::string& fromName, const std::string& fromAddress, const std::string& toAddress,
                            const std::string& subject, const std::string& body) {
  MailSubmitter submit;
  {
    std::lock_guard<std::mutex> lock(m_mailMutex);
    submit = m_mailSubmitter;
  }
  if (submit) {
    submit(fromName, fromAddress, toAddress, subject, body);
  } else {
    TraceClaims("No mail link for \"" + subject + "\" to " + toAddress + ".");
  }
}

void CallThread::ClaimThread(ClaimProvider* provider, EngineProtocol protocol,
                             std::vector<std::shared_ptr<ClaimCheck>> claims) {
  const char* name = protocol == EngineProtocol::kSnpp ? "SNPP" : "WCTP";
  const std::string entry = provider->AccessEntry;
  const std::string shown = device::MaskAccessEntry(entry);
  TraceClaims(std::string("Processing ") + name + " claim checks at " + shown + ".");
  std::unique_ptr<PageEngine> engine = MakePageEngine(protocol, entry, m_retryCount.load(), m_log.load());
  if (engine != nullptr) {
    // A connection that cannot be opened is reported by the engine; each claim is still asked about.
    (void)engine->OpenConnection();
    for (const auto& claim : claims) {
      if (claim->Done.load() != 0) continue;
      int delivered = 0;
      int replied = 0;
      std::string replyText;
      // An unanswered query leaves delivered and replied at 0: the claim waits for the next check.
      (void)engine->QueryClaim(claim->ClaimId, claim->Pin, delivered, replied, replyText);
      if (delivered && claim->ReportFlag.exchange(0) != 0) {
        SubmitMail(claim->SentTo, claim->DeviceAddress, claim->SenderAddress, kReceiptSubject,
                   "Your message has been received by " + logtext::MaskAddressText(claim->SentTo) + ".");
      }
      if (replied) {
        SubmitMail(claim->SentTo, claim->DeviceAddress, claim->SenderAddress, kReplySubject, replyText);
        claim->Done.store(1);
      }
    }
    engine->CloseConnection();
    engine.reset();
  }
  claims.clear();
  qvnx::sync::CriticalSectionLock lock(m_dispatchLock);
  TraceClaims("Done with claim checks at " + shown + ".");
  provider->Busy.store(0);
}
