#pragma once
// PageEngineBase: the members and operations that the SNPP, WCTP, SMTP and SMPP engines share: the error
// code, the page queue, the access entry, retries and message log; the queue operations with their
// argument lists and the one text split (page_text.h); SendAlpha's page loop; FailPage, ClearQueue,
// ReportError, ReportEvent, Trace and PumpMessages. An engine derives from it, parses its entry in its
// constructor and supplies SendPage (and, for SNPP and WCTP, the connection steps). Each may replace
// SendAlpha or ReportError with its own form and keep the rest.
//
// Ownership: the queue's pages belong to the engine from the queue operation until SendAlpha,
// ClearQueue or the destructor frees them. The status, counter and page-number pointers of the pages and
// the message log are borrowed (see queued_page.h). One thread uses an engine at a time.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "QVNXGateway/engine/page_engine.h"
#include "platform/sync/event.h"

class PageEngineBase : public PageEngine {
 public:
  // `entry`: the access entry text the engine is built from (kept for work files and claim checks).
  // `retries`: the RetryCounter setting. `log`: not owned, may be null. `traceCategory`: the engine's
  // Debug bit. `alphaPinDigitsOnly`: QueueAlpha keeps only the PIN's digits (SMTP keeps it unchanged).
  PageEngineBase(std::string entry, int32_t retries, MessageLog* log, uint32_t traceCategory,
                 bool alphaPinDigitsOnly = true);
  // Frees the queue; the statuses of pages still queued stay as they are.
  ~PageEngineBase() override;
  PageEngineBase(const PageEngineBase&) = delete;
  PageEngineBase& operator=(const PageEngineBase&) = delete;

  // ---- queue operations (PageEngine) ----

  // One numeric page: PIN and text reduced to digits (the text keeps "*" and "#"); a numbered page
  // (the send-counter feature) gets the counter placeholder; reply choices and report flag kept; not
  // two-way.
  void QueueNumeric(QueuedPage page) override;
  // An alphanumeric text split into pages: limit = the engine's maximum characters, or
  // `limits.MaxPageLength` when that is -1; see SplitPageText. Only the first page is numbered; only the
  // last (when the maximum pages did not cut the text) carries the reply choices and the report flag.
  void QueueAlphaWithBreaks(QueuedPage page, PageLimits limits) override;
  // Appends one page as it is (the PIN reduced to digits unless the engine keeps it).
  void QueueAlpha(QueuedPage page);

  // ---- PageEngine ----
  // The shared loop: trace "In SendAlpha()"; OpenForSend (failure: ClearQueue when no fallback is left,
  // result 0); then every page from the head: a page whose status is neither -2 nor 0 is freed unsent;
  // the others go out with SendPage, and get 0 (counter stepped) or PageNotSent; CloseAfterSend;
  // result 1.
  int SendAlpha(int fallbackLeft) override;
  void SetClaimCheckList(ClaimCheckList* claims) override { m_claims.store(claims); }

  // ---- shared helpers ----

  // ReportError with the page's PIN, then the page's status -1.
  void FailPage(QueuedPage& page);
  // Every queued page's status -1; the pages are freed.
  void ClearQueue();
  // Writes the event of the current error code. This default gives the PIN as its only insertion
  // string; engines whose events take other strings replace it.
  virtual void ReportError(const std::string& pin);
  // One error event with up to four insertion strings (those before the first null).
  static void ReportEvent(uint32_t messageId, const char* first = nullptr, const char* second = nullptr,
                          const char* third = nullptr, const char* fourth = nullptr);
  // One trace line when `bit` is set in the Debug mask.
  static void Trace(uint32_t bit, std::string_view text);
  // Waits `ms` while the thread's window messages keep flowing; during SendAlpha the wait ends early
  // when the service stops.
  static void PumpMessages(uint32_t ms);
  // The service's stop event (nullptr when the service's events do not exist). SendAlpha names it as
  // its thread's cancel event (platform/sync/cancel.h): while it runs, connects, transfers, retry
  // pauses and reply waits end early once the service stops, and the pages not yet sent fail
  // without an event (the call's recipients are then logged as the stop leaves them).
  static qvnx::sync::Event* ServiceStopEvent();

  uint32_t ErrorCode() const { return m_errorCode; }
  const std::string& AccessEntry() const { return m_accessEntry; }
  int32_t Retries() const { return m_retries; }
  MessageLog* Log() const { return m_log; }
  // The entry's maximum page length; -1 (the default) lets the device's apply.
  int32_t MaxCharacters() const { return m_maxCharacters; }
  void SetMaxCharacters(int32_t maxCharacters) { m_maxCharacters = maxCharacters; }
  size_t QueueSize() const { return m_queue.size(); }
  // The claim-check list set by the call thread, or nullptr.
  ClaimCheckList* ClaimList() const { return m_claims.load(); }

 protected:
  // Opens what SendAlpha needs (SNPP and WCTP: OpenConnection); false when it could not.
  virtual bool OpenForSend() { return true; }
  virtual void CloseAfterSend() {}
  // Sends one page with the engine's own retries and returns the new error code (0 when accepted).
  virtual uint32_t SendPage(QueuedPage& page, const std::string& text) = 0;
  // A page that was not accepted: FailPage (SMPP gives -3 for its delay statuses instead).
  virtual void PageNotSent(QueuedPage& page) { FailPage(page); }

  std::deque<std::unique_ptr<QueuedPage>>& Queue() { return m_queue; }
  void SetErrorCode(uint32_t code) { m_errorCode = code; }
  void TraceSelf(std::string_view text) const { Trace(m_traceCategory, text); }

 private:
  uint32_t m_errorCode = 0;
  std::deque<std::unique_ptr<QueuedPage>> m_queue;
  std::string m_accessEntry;
  int32_t m_retries;
  MessageLog* m_log;
  int32_t m_maxCharacters = -1;
  uint32_t m_traceCategory;
  bool m_alphaPinDigitsOnly;
  std::atomic<ClaimCheckList*> m_claims{nullptr};
};
