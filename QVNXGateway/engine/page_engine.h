#pragma once
// The delivery engines as the call threads see them.
//
// A call worker builds one engine for the call's current access entry (dispatch/engine_factory.h), hands
// it the call's pending pages (QueuedPage), lets it send them and destroys it; every page's result is its
// PageStatus (0 sent, -1 failed, -3 delayed; -2 when the engine did not reach it). Claim-check threads build SNPP
// and WCTP engines only to ask about claims. Nothing is thrown: failures are event ids the engine
// reports itself, and page statuses.
//
// PageEngine is the shape of the SNPP, WCTP, SMTP and SMPP engines; ModemPageEngine that of the TAP and
// DTMF engine, which works over a port lent by the modem pool. Both are implemented by the engine
// classes (CPageEngineSNPP ... CPageEngineTAP), mostly through PageEngineBase (engine_base.h).
//
// Threads: an engine runs on the one thread that built it; an SMPP engine is kept by the dispatcher
// between calls and used by one call worker at a time (the dispatcher's busy flag).

#include <cstdint>
#include <functional>
#include <string>

#include "QVNXGateway/engine/queued_page.h"

class ClaimCheckList;
class MessageLog;
namespace qvnx::serial {
class SerialPort;
}

// What limits the split of a page's text: the call's maximum page length (a TAP call: CallRecord.PageLength,
// the others CallRecord.MaxPageLength) and the dispatcher's maximum pages per message.
struct PageLimits {
  int32_t MaxPageLength = 0;
  int32_t MaxPages = 0;
};

// Receipt and reply mails into Exchange (SubmitMailToExchange of the gateway link): from name (the
// recipient's display name), from address (its device address), to address (the sender), subject, body.
using MailSubmitter = std::function<void(const std::string& fromName, const std::string& fromAddress,
                                         const std::string& toAddress, const std::string& subject,
                                         const std::string& body)>;

// The SNPP, WCTP, SMTP and SMPP engines. Built from (access entry text, retries, message log); the
// constructor opens nothing.
class PageEngine {
 public:
  virtual ~PageEngine() = default;

  // Queues one page of a numeric call.
  virtual void QueueNumeric(QueuedPage page) = 0;
  // Queues the page of an alphanumeric call, split into pages within `limits`.
  virtual void QueueAlphaWithBreaks(QueuedPage page, PageLimits limits) = 0;
  // Sends the queue. `fallbackLeft` is 1 when the call's chain holds another entry after this one.
  // 1: every queued page has its status (0, -1, -3) and the queue is empty. 0 (SNPP and WCTP only): no
  // connection could be opened and nothing was sent; with fallbackLeft 1 the pages keep their status,
  // with 0 they are -1.
  [[nodiscard]] virtual int SendAlpha(int fallbackLeft) = 0;

  // Where the engine records a claim for each two-way page its provider accepted (SNPP, WCTP, SMPP).
  // The call thread hands over the service's list right after it built (or took) the engine; none: no
  // claims are recorded. Not owned; the list outlives the dispatcher and so every engine's sending.
  virtual void SetClaimCheckList(ClaimCheckList* claims) { (void)claims; }
  // Where an engine that takes delivery receipts itself (SMPP) sends the receipt mails. The call thread
  // hands it over together with the claim-check list; it may be called on any thread at any time, and
  // it stays callable as long as the engine lives. None (empty): receipts are only traced.
  virtual void SetMailSubmitter(MailSubmitter submit) { (void)submit; }

  // Claim checks (SNPP and WCTP; the others keep these defaults). OpenConnection: 1 connected, 0 not
  // (the engine reports why).
  [[nodiscard]] virtual int OpenConnection() { return 0; }
  virtual void CloseConnection() {}
  // The engine's GetMessageStatus for one claim (SNPP uses the id, WCTP the id and the PIN). Returns 1
  // when the provider answered; `delivered`, `replied` and `replyText` say what it answered.
  [[nodiscard]] virtual int QueryClaim(const std::string& claimId, const std::string& pin, int& delivered,
                                       int& replied, std::string& replyText) {
    (void)claimId;
    (void)pin;
    delivered = 0;
    replied = 0;
    replyText.clear();
    return 0;
  }
};

// What the TAP and DTMF engine is built from, in its constructor's order.
struct ModemEngineArgs {
  std::string PortName;                      // the lent port's name ("COM1:")
  int32_t DirectLine = 0;                    // 1: no dialling, no hang-up
  qvnx::serial::SerialPort* Port = nullptr;  // the lent port, open (not owned; the pool closes it)
  std::string Number;                        // the entry's number
  std::string Password;                      // CallRecord.Password
  int32_t DtmfPauseAfterDial = 0;            // seconds
  int32_t DtmfPauseAfterPin = 0;             // seconds
  std::string DtmfSeparator;
  int32_t Retries = 5;
  MessageLog* Log = nullptr;
};

// The TAP and DTMF engine.
class ModemPageEngine {
 public:
  virtual ~ModemPageEngine() = default;
  // Queues the page of a TAP call, split into pages within `limits` (the call's PageLength).
  virtual void QueueAlphaWithBreaks(QueuedPage page, PageLimits limits) = 0;
  // A DTMF call: sends the page at once and sets its status.
  virtual void SendNumeric(QueuedPage page) = 0;
  // Sends the queue over TAP; every queued page ends 0, -1 or -3. Called only when a page was queued.
  virtual void SendAlpha() = 0;
};
