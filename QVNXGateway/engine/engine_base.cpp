/*
 * Turns a call's text into queued pages and sends them one at a time through the engine's
 * SendPage, leaving each outcome in the page's status. Text is cleaned, numbered and split while
 * it is queued; SendAlpha then works from the head of the queue. The error code of the latest
 * SendPage is shared state: the default failure path reads it to write the event, so it must be
 * set before a page is failed.
 */
#include "QVNXGateway/engine/engine_base.h"

#include <vector>

#include "QVNXGateway/engine/page_text.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/message_table.h"
#include "QVNXGateway/process/service_process.h"
#include "platform/eventlog/eventlog.h"
#include "platform/sync/cancel.h"

PageEngineBase::PageEngineBase(std::string entry, int32_t retries, MessageLog* log, uint32_t traceCategory,
                               bool alphaPinDigitsOnly)
    : m_accessEntry(std::move(entry)),
      m_retries(retries),
      m_log(log),
      m_traceCategory(traceCategory),
      m_alphaPinDigitsOnly(alphaPinDigitsOnly) {}

PageEngineBase::~PageEngineBase() = default;

void PageEngineBase::QueueNumeric(QueuedPage page) {
  TraceSelf("In QueueNumeric()");
  page.Pin = KeepDigits(page.Pin);
  page.Numbered = SendsCounter(page.Features) ? 1 : 0;
  page.TwoWay = 0;
  // The text is filtered before the placeholder goes in front, since the filter would strip the
  // placeholder's letters. A numbered "1-2*3#x" becomes "XXX- 12*3#".
  page.Text = (page.Numbered ? std::string(kCounterPlaceholder) : std::string()) + KeepDialDigits(page.Text);
  m_queue.push_back(std::make_unique<QueuedPage>(std::move(page)));
  TraceSelf("Leaving QueueNumeric()");
}

void PageEngineBase::QueueAlphaWithBreaks(QueuedPage page, PageLimits limits) {
  TraceSelf("In QueueAlphaWithBreaks()");
  // Any value but -1 replaces the call's limit, even a larger one.
  const int32_t limit = m_maxCharacters == -1 ? limits.MaxPageLength : m_maxCharacters;
  const bool numbered = SendsCounter(page.Features);
  // The counter's room is added before the split, so the first piece stays within the limit with
  // its number included.
  SplitText split = SplitPageText(CleanPageText(WithCounterRoom(page.Text, page.Features)), limit, limits.MaxPages);
  for (size_t i = 0; i < split.Pieces.size(); ++i) {
    // In a text cut at the maximum pages no piece counts as last, so none asks for a reply or a
    // receipt.
    const bool last = !split.Truncated && i + 1 == split.Pieces.size();
    // The copies keep the same Status and Counter pointers, so all pieces of a text share one
    // status.
    QueuedPage piece = page;
    piece.Text = std::move(split.Pieces[i]);
    piece.Numbered = (numbered && i == 0) ? 1 : 0;
    if (!last) {
      piece.ReplyChoices = nullptr;
      piece.ReportRequested = 0;
    }
    TraceSelf(piece.Text);
    QueueAlpha(std::move(piece));
  }
  if (!split.Truncated) TraceSelf("Leaving QueueAlphaWithBreaks()");
}

void PageEngineBase::QueueAlpha(QueuedPage page) {
  TraceSelf("In QueueAlpha()");
  if (m_alphaPinDigitsOnly) page.Pin = KeepDigits(page.Pin);
  m_queue.push_back(std::make_unique<QueuedPage>(std::move(page)));
  TraceSelf("Leaving QueueAlpha()");
}

int PageEngineBase::SendAlpha(int fallbackLeft) {
  TraceSelf("In SendAlpha()");
  // Set before OpenForSend so that connecting, too, ends early on a stop; it lasts until SendAlpha
  // returns.
  const qvnx::sync::CancelScope onStop(ServiceStopEvent());
  if (!OpenForSend()) {
    if (!fallbackLeft) ClearQueue();
    return 0;
  }
  while (!m_queue.empty()) {
    if (qvnx::sync::CancelRequested()) {
      TraceSelf("Service stopping: the pages left are not sent.");
      ClearQueue();
      break;
    }
    // Taken off the queue before the send, so the page is freed on each path, the skip included.
    std::unique_ptr<QueuedPage> page = std::move(m_queue.front());
    m_queue.pop_front();
    const int32_t status = page->Status != nullptr ? page->Status->load() : kPagePending;
    // Pieces of one text share a status: 0 from an earlier piece must let the next one out, while
    // -1 from a refused piece drops the rest.
    if (status != kPagePending && status != kPageSent) continue;
    // The counter is read now, not at queueing, so numbered pages sent earlier in this loop have
    // already moved it on.
    const std::string text = PageTextToSend(*page);
    m_errorCode = SendPage(*page, text);
    if (m_errorCode == 0) {
      MarkPageSent(*page);
    } else {
      PageNotSent(*page);
    }
  }
  CloseAfterSend();
  return 1;
}

void PageEngineBase::FailPage(QueuedPage& page) {
  ReportError(page.Pin);
  if (page.Status != nullptr) page.Status->store(kPageFailed);
}

// Overwrites the status whatever it was: a text whose first pieces went out also ends at -1 when
// the others are dropped here.
void PageEngineBase::ClearQueue() {
  for (auto& page : m_queue) {
    if (page->Status != nullptr) page->Status->store(kPageFailed);
  }
  m_queue.clear();
}

void PageEngineBase::ReportError(const std::string& pin) {
  if (m_errorCode != 0) ReportEvent(m_errorCode, pin.c_str());
}

void PageEngineBase::ReportEvent(uint32_t messageId, const char* first, const char* second, const char* third,
                                 const char* fourth) {
  std::vector<std::string> strings;
  for (const char* s : {first, second, third, fourth}) {
    if (s == nullptr) break;
    strings.emplace_back(s);
  }
  RegisterGatewayMessageTable();
  // An event that cannot be written anywhere has no other place to go: the caller goes on.
  (void)qvnx::eventlog::ReportEvent(GetEventSourceName(), qvnx::eventlog::kError, 0, messageId, strings);
}

void PageEngineBase::Trace(uint32_t bit, std::string_view text) { TraceEvent(bit, text); }

// The leading :: below picks the free function; without it this member would call itself.
void PageEngineBase::PumpMessages(uint32_t ms) {
  // A call thread has no window messages; its pauses end early when the service stops.
  if (qvnx::sync::CancelScopeSet()) {
    qvnx::sync::SleepUnlessCancelled(ms);
  } else {
    ::PumpMessages(ms);
  }
}

qvnx::sync::Event* PageEngineBase::ServiceStopEvent() { return GetStopEvent(); }
