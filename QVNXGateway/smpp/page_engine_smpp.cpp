// CPageEngineSMPP: construction, destruction, the engine's events and its waits.

#include "QVNXGateway/smpp/page_engine_smpp.h"

#include <algorithm>

#include "QVNXGateway/events/trace_categories.h"
#include "common/device/access_entry.h"
#include "platform/base/strings.h"
#include "platform/sync/cancel.h"
#include "platform/sync/clock.h"

namespace {

constexpr uint32_t kFirstConnectWaitMs = 60000;
constexpr size_t kEntryPrefixLength = 5;  // "SMPP:"
// What event 4010 shows for the password field: written empty, as every masked secret is.
constexpr const char* kMaskedPassword = "";

// The engine whose link thread this is (none on every other thread).
thread_local const CPageEngineSMPP* t_linkEngine = nullptr;

}  // namespace

CPageEngineSMPP::CPageEngineSMPP(const std::string& entry, int32_t retries, MessageLog* log)
    : PageEngineBase(entry, retries, log, kTraceSmpp), m_settings(ParseSmppEntry(entry)) {
  const std::string shown = device::MaskAccessEntry(entry);
  TraceSelf(shown.size() > kEntryPrefixLength ? shown.substr(kEntryPrefixLength) : std::string());
  SetMaxCharacters(m_settings.MaxLength);
  StartLinkThread();
  // The wait for the first connection ends early when the service stops.
  const qvnx::sync::CancelScope onStop(ServiceStopEvent());
  WaitUntil(kFirstConnectWaitMs, [this] { return !m_firstConnectPending; });
}

CPageEngineSMPP::~CPageEngineSMPP() {
  TraceSelf("~CPageEngineSMPP");
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_cv.notify_all();
  // The link thread ends within about a second (its waits end at the stop request); it must be gone
  // before the connections are closed here and before the engine is freed.
  if (m_linkThread) m_linkThread->Join();
  m_linkThread.reset();
  CloseTXConnection();
  CloseRXConnection();
  // No id of this engine leads anywhere from now on, and no callback is left inside it.
  smpp::EngineTable::Instance().Detach(this);
}

bool CPageEngineSMPP::TxBound() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_tx.Bound && m_tx.Handle != 0;
}

bool CPageEngineSMPP::RxBound() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_rx.Bound && m_rx.Handle != 0;
}

bool CPageEngineSMPP::PermanentFailure() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_permanentFailure;
}

uint32_t CPageEngineSMPP::SubmitIntervalMs() { return m_submitIntervalMs; }

bool CPageEngineSMPP::OnLinkThread() const { return t_linkEngine == this; }

bool CPageEngineSMPP::Stopping() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_stop;
}

bool CPageEngineSMPP::WaitUntil(uint32_t ms, const std::function<bool()>& done) {
  const bool interruptible = OnLinkThread();
  std::unique_lock<std::mutex> lock(m_mutex);
  const auto ended = [&] { return done() || (interruptible && m_stop); };
  if (!qvnx::sync::CancelScopeSet()) {
    qvnx::sync::GetClock().WaitFor(m_cv, lock, ms, ended);
    return done();
  }
  // A call worker's wait also ends when the service stops, looked at between slices.
  const uint32_t start = qvnx::sync::TickCount();
  for (uint32_t spent = 0; spent < ms && !qvnx::sync::CancelRequested(); spent = qvnx::sync::TickCount() - start) {
    if (qvnx::sync::GetClock().WaitFor(m_cv, lock, std::min(ms - spent, qvnx::sync::kCancelPollMs), ended)) break;
  }
  return done();
}

bool CPageEngineSMPP::LinkSleep(uint32_t ms) {
  if (!OnLinkThread()) {
    PumpMessages(ms);
    return true;
  }
  std::unique_lock<std::mutex> lock(m_mutex);
  qvnx::sync::GetClock().WaitFor(m_cv, lock, ms, [this] { return m_stop; });
  return !m_stop;
}

void CPageEngineSMPP::ReportError(const std::string& pin) {
  uint32_t status = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    status = m_submitStatus;
  }
  ReportSmppEvent(ErrorCode(), pin, status);
}

void CPageEngineSMPP::ReportSmppEvent(uint32_t code, const std::string& pin, uint32_t status) const {
  const std::string& host = m_settings.Host;
  const std::string port = qvnx::base::Format("%i", m_settings.Port);
  const std::string statusText = qvnx::base::Format("%i", static_cast<int32_t>(status));
  switch (code) {
    case kEventNoSubmitResponse:
    case kEventInvalidPin:
    case kEventNotBound:
      ReportEvent(code, pin.c_str(), host.c_str(), port.c_str());
      break;
    case kEventSubmitRefused:
      ReportEvent(code, pin.c_str(), host.c_str(), port.c_str(), statusText.c_str());
      break;
    case kEventNoConnectAnswer:
    case kEventNoBindAnswer:
    case kEventBindProhibited:
      ReportEvent(code, host.c_str(), port.c_str());
      break;
    case kEventConnectRejected:
    case kEventBindNotSent:
    case kEventBindRejected:
      ReportEvent(code, host.c_str(), port.c_str(), statusText.c_str());
      break;
    case kEventBadSystemId:
      ReportEvent(code, host.c_str(), port.c_str(), m_settings.SystemIdField.c_str());
      break;
    case kEventBadPassword:
      ReportEvent(code, host.c_str(), port.c_str(), kMaskedPassword);
      break;
    case kEventBadSystemType:
      ReportEvent(code, host.c_str(), port.c_str(), m_settings.SystemTypeField.c_str());
      break;
    default:
      break;  // 0, delayed, or not an event of this engine: nothing to write
  }
}

void CPageEngineSMPP::StartLinkThread() {
  if (m_linkThread && !m_linkThread->Finished()) return;
  if (m_linkThread) m_linkThread->Join();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = false;
    m_sending = false;
  }
  m_linkThread = qvnx::sync::Thread::Start([this] {
    t_linkEngine = this;
    SMPPLinkThread();
    t_linkEngine = nullptr;
  });
  if (!m_linkThread) {
    TraceSelf("CPageEngineSMPP: the link thread could not be started");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_firstConnectPending = false;
  }
}
