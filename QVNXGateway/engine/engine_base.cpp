#include "QVNXGateway/engine/engine_base.h"

#include <vector>

#include "QVNXGateway/engine/page_text.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/message_table.h"
#include "QVNXGateway/service/service_process.h"
#include "platform/eventlog/eventlog.h"
#include "platform/sync/cancel.h"

namespace {

QueuedPage PageLike(const PageArgs& a) {
  QueuedPage p;
  p.MessageId = a.MessageId;
  p.Pin = a.Pin;
  p.From = a.From;
  p.SenderAddress = a.SenderAddress;
  p.SentTo = a.SentTo;
  p.Address = a.Address;
  p.ReplyChoices = a.ReplyChoices;
  p.Status = a.Status;
  p.Counter = a.Counter;
  p.PageNumber = a.PageNumber;
  p.TwoWay = a.TwoWay;
  p.ReportRequested = a.ReportRequested;
  return p;
}

}  // namespace

PageEngineBase::PageEngineBase(std::string entry, int32_t retries, MessageLog* log, uint32_t traceCategory,
                               bool alphaPinDigitsOnly)
    : m_accessEntry(std::move(entry)),
      m_retries(retries),
      m_log(log),
      m_traceCategory(traceCategory),
      m_alphaPinDigitsOnly(alphaPinDigitsOnly) {}

PageEngineBase::~PageEngineBase() = default;

void PageEngineBase::QueueNumeric(int32_t messageId, const std::string& pin, const std::string& text,
                                  PageStatusCell* status, int32_t features, int32_t* counter, int32_t* pageNumber,
                                  const std::string& senderAddress, const std::string& sentTo,
                                  const std::string& address, const ReplyChoiceList* replyChoices,
                                  int32_t reportRequested) {
  QueuedPage like;
  like.MessageId = messageId;
  like.Pin = pin;
  like.Status = status;
  like.Counter = counter;
  like.PageNumber = pageNumber;
  like.SenderAddress = senderAddress;
  like.SentTo = sentTo;
  like.Address = address;
  like.ReplyChoices = replyChoices;
  like.ReportRequested = reportRequested;
  QueueNumericLike(std::move(like), text, features);
}

void PageEngineBase::QueueAlphaWithBreaks(int32_t messageId, const std::string& pin, const std::string& text,
                                          PageStatusCell* status, int32_t maxPageLength, int32_t features,
                                          int32_t* counter, int32_t maxPages, int32_t* pageNumber, int32_t twoWay,
                                          const std::string& senderAddress, const std::string& sentTo,
                                          const std::string& address, const ReplyChoiceList* replyChoices,
                                          int32_t reportRequested) {
  QueuedPage like;
  like.MessageId = messageId;
  like.Pin = pin;
  like.Status = status;
  like.Counter = counter;
  like.PageNumber = pageNumber;
  like.TwoWay = twoWay;
  like.SenderAddress = senderAddress;
  like.SentTo = sentTo;
  like.Address = address;
  like.ReplyChoices = replyChoices;
  like.ReportRequested = reportRequested;
  QueueSplitLike(std::move(like), text, features, maxPageLength, maxPages);
}

void PageEngineBase::QueueNumericLike(QueuedPage like, std::string_view text, int32_t features) {
  TraceSelf("In QueueNumeric()");
  like.Pin = KeepDigits(like.Pin);
  like.Numbered = (features & kFeatureSendCounter) ? 1 : 0;
  like.TwoWay = 0;
  like.Text = (like.Numbered ? std::string(kCounterPlaceholder) : std::string()) + KeepDialDigits(text);
  m_queue.push_back(std::make_unique<QueuedPage>(std::move(like)));
  TraceSelf("Leaving QueueNumeric()");
}

void PageEngineBase::QueueSplitLike(QueuedPage like, std::string_view text, int32_t features,
                                    int32_t maxPageLength, int32_t maxPages) {
  TraceSelf("In QueueAlphaWithBreaks()");
  const int32_t limit = m_maxCharacters == -1 ? maxPageLength : m_maxCharacters;
  const bool numbered = (features & kFeatureSendCounter) != 0;
  std::string full = numbered ? std::string(kCounterPlaceholder) + std::string(text) : std::string(text);
  SplitText split = SplitPageText(CleanPageText(full), limit, maxPages);
  for (size_t i = 0; i < split.Pieces.size(); ++i) {
    const bool last = !split.Truncated && i + 1 == split.Pieces.size();
    QueuedPage page = like;
    page.Text = std::move(split.Pieces[i]);
    page.Numbered = (numbered && i == 0) ? 1 : 0;
    if (!last) {
      page.ReplyChoices = nullptr;
      page.ReportRequested = 0;
    }
    TraceSelf(page.Text);
    QueueAlpha(std::move(page));
  }
  if (!split.Truncated) TraceSelf("Leaving QueueAlphaWithBreaks()");
}

void PageEngineBase::QueueAlpha(QueuedPage page) {
  TraceSelf("In QueueAlpha()");
  if (m_alphaPinDigitsOnly) page.Pin = KeepDigits(page.Pin);
  m_queue.push_back(std::make_unique<QueuedPage>(std::move(page)));
  TraceSelf("Leaving QueueAlpha()");
}

void PageEngineBase::QueueNumericPage(const PageArgs& a) { QueueNumericLike(PageLike(a), a.Text, a.Features); }

void PageEngineBase::QueueAlphaPage(const PageArgs& a) {
  QueueSplitLike(PageLike(a), a.Text, a.Features, a.MaxPageLength, a.MaxPages);
}

int PageEngineBase::SendAlpha(int fallbackLeft) {
  TraceSelf("In SendAlpha()");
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
    std::unique_ptr<QueuedPage> page = std::move(m_queue.front());
    m_queue.pop_front();
    const int32_t status = page->Status != nullptr ? page->Status->load() : kPagePending;
    if (status != kPagePending && status != kPageSent) continue;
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
  qvnx::eventlog::ReportEvent(GetEventSourceName(), qvnx::eventlog::kError, 0, messageId, strings);
}

void PageEngineBase::Trace(uint32_t bit, std::string_view text) { TraceEvent(bit, text); }

void PageEngineBase::PumpMessages(uint32_t ms) {
  // A call thread has no window messages; its pauses end early when the service stops.
  if (qvnx::sync::CancelScopeSet()) {
    qvnx::sync::SleepUnlessCancelled(ms);
  } else {
    ::PumpMessages(ms);
  }
}

qvnx::sync::Event* PageEngineBase::ServiceStopEvent() { return GetStopEvent(); }
