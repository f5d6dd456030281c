// CPageEngineSMPP: the link thread and the two connections (connect, bind, test, unbind, disconnect).

#include "QVNXGateway/smpp/page_engine_smpp.h"
#include "QVNXGateway/smpp/smpp_requests.h"
#include "platform/base/strings.h"
#include "platform/sync/clock.h"

namespace {

using qvnx::smsc::SxHandle;

constexpr uint32_t kCheckIntervalMs = 60000;
constexpr uint32_t kStopPollMs = 1000;
constexpr uint32_t kConnectWaitMs = 15000;
constexpr uint32_t kBindWaitMs = 15000;
constexpr uint32_t kUnbindWaitMs = 15000;
constexpr uint32_t kDisconnectWaitMs = 15000;
constexpr uint32_t kLinkWaitMs = 10000;
constexpr uint32_t kProhibitedWaitMs = 60000;

// sx_connect's fixed arguments: SMPP, outgoing, retry scheme "Scheme1" of SMPP.cfg.
constexpr uint32_t kProtocolSmpp = 3;
constexpr const char* kRetryScheme = "Scheme1";

// Bind statuses the engine tells apart.
constexpr uint32_t kStatusBadPassword = 14;
constexpr uint32_t kStatusBadSystemId = 15;
constexpr uint32_t kStatusBadSystemType = 83;
constexpr uint32_t kStatusVendorBadSystemType = 1041;
constexpr uint32_t kStatusProhibited = 1043;

}  // namespace

void CPageEngineSMPP::SMPPLinkThread() {
  TraceSelf("In SMPPLinkThread");
  uint64_t lastCheck = qvnx::sync::GetClock().MonotonicMs();
  bool due = true;
  for (;;) {
    if (due) {
      bool check = false;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_stop && !m_sending) {
          m_linkCheck = true;
          check = true;
        }
      }
      if (check) {
        CheckLinks();
        {
          std::lock_guard<std::mutex> lock(m_mutex);
          m_linkCheck = false;
        }
        m_cv.notify_all();
        lastCheck = qvnx::sync::GetClock().MonotonicMs();
      }
      // A check that a send held back is tried again every second until the send is over.
    }
    if (!LinkSleep(kStopPollMs)) break;
    due = qvnx::sync::GetClock().MonotonicMs() - lastCheck >= kCheckIntervalMs;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_firstConnectPending = false;
  }
  m_cv.notify_all();
  TraceSelf("Ending SMPPLinkThread");
}

void CPageEngineSMPP::CheckLinks() {
  TestLink(m_tx);
  TestLink(m_rx);
  bool down = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    down = !m_tx.Bound || m_tx.Handle == 0 || !m_rx.Bound || m_rx.Handle == 0;
  }
  if (down) {
    // A failed reopen is reported by OpenConnection; the next check tries again.
    (void)OpenConnection();
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_firstConnectPending = false;
    }
    m_cv.notify_all();
  }
}

bool CPageEngineSMPP::AskLink(Link& link) {
  {
    // The lock is held until the sequence number is known, so that the answer (on the kit's thread)
    // is matched against the right number.
    std::lock_guard<std::mutex> lock(m_mutex);
    link.LinkAnswered = false;
    uint32_t rc = 0;
    smpp::SendEnquireLink(link.Handle, &rc, &link.LinkSequence);
  }
  const bool answered = WaitUntil(kLinkWaitMs, [&] { return link.LinkAnswered; });
  std::lock_guard<std::mutex> lock(m_mutex);
  link.LinkSequence = 0;  // its answer, should it still come, is dropped
  return answered;
}

bool CPageEngineSMPP::TestLink(Link& link) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!link.Bound || link.Handle == 0) return false;
  }
  if (!AskLink(link) && !Stopping()) {
    // No answer within the time: the connection counts as down and is rebuilt.
    std::lock_guard<std::mutex> lock(m_mutex);
    link.Bound = false;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  return link.Bound;
}

int CPageEngineSMPP::OpenConnection() {
  TraceSelf("CPageEngineSMPP:OpenConnection");
  m_connectError = 0;
  for (int32_t attempt = 0; attempt <= Retries(); ++attempt) {
    if (Stopping()) return 0;  // the engine is going: no further attempt, nothing to report
    if (TryOpenConnections()) {
      TraceSelf("CPageEngineSMPP:OpenConnection Successful");
      return 1;
    }
    uint32_t status = 0;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      status = m_linkStatus;
    }
    uint32_t permanent = 0;
    if (status == kStatusBadSystemId) permanent = kEventBadSystemId;
    if (status == kStatusBadPassword) permanent = kEventBadPassword;
    if (status == kStatusBadSystemType || status == kStatusVendorBadSystemType) permanent = kEventBadSystemType;
    // A refused or timed-out connect (4005) is not one of them: an SMSC that is down now is tried again
    // at the next check.
    if (permanent != 0) {
      m_connectError = permanent;
      std::lock_guard<std::mutex> lock(m_mutex);
      m_permanentFailure = true;
      break;
    }
    if (status == kStatusProhibited) {
      m_connectError = kEventBindProhibited;
      if (!LinkSleep(kProhibitedWaitMs)) return 0;
    }
  }
  if (Stopping()) return 0;
  uint32_t status = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    status = m_linkStatus;
  }
  ReportSmppEvent(m_connectError, std::string(), status);
  TraceSelf("CPageEngineSMPP:OpenConnection Failed");
  return 0;
}

int CPageEngineSMPP::TryOpenConnections() { return TryOpenTXConnection() && TryOpenRXConnection(); }

bool CPageEngineSMPP::SendBind(Link& link, SxHandle handle, uint32_t* result) {
  const SmppSettings& s = m_settings;
  constexpr int32_t kBindNpi = 1;
  if (&link == &m_tx) {
    return smpp::SendBindTransmitter(handle, s.TxSystemId, s.TxPassword, s.TxSystemType, s.BindTon, kBindNpi, "",
                                     result);
  }
  return smpp::SendBindReceiver(handle, s.RxSystemId, s.RxPassword, s.RxSystemType, s.BindTon, kBindNpi, "",
                                result);
}

// A link that shows bound is asked with an enquire_link: only a negative answer or a disconnect clears
// the bound flag here, a missing answer does not.
bool CPageEngineSMPP::StillBound(Link& link) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!link.Bound) return false;
  }
  TraceSelf("Showing bound, testing " + std::string(link.Name) + " link");
  AskLink(link);
  std::lock_guard<std::mutex> lock(m_mutex);
  return link.Bound;
}

// A new connection for the link, through the kit: its handle, or 0 (and m_connectError) when none came.
SxHandle CPageEngineSMPP::Connect(Link& link) {
  TraceSelf("Trying " + std::string(link.Name) + " connection");
  const smpp::Side side = &link == &m_tx ? smpp::Side::kTx : smpp::Side::kRx;
  const uint32_t id = smpp::EngineTable::Instance().Add(this, side);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    link.Id = id;
    link.ConnectAnswered = false;
  }
  uint32_t rc = 0;
  const bool requested = qvnx::smsc::sx_connect(kProtocolSmpp, 0, 0, 1, 0, kRetryScheme, 0, "", 0, 0,
                                                m_settings.Host.c_str(), static_cast<uint32_t>(m_settings.Port),
                                                id, &CPageEngineSMPP::Callback, &rc);
  if (!requested) {
    // The kit refused the request itself (no address, no kit): the same as a rejected connection.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_linkStatus = rc;
    link.ConnectAnswered = true;
  }
  TraceSelf("waiting for " + std::string(link.Name) + " connect");
  const bool answered = WaitUntil(kConnectWaitMs, [&] { return link.ConnectAnswered; });
  SxHandle handle = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    handle = link.Handle;
    if (handle == 0) link.Id = 0;
  }
  if (handle == 0) {
    // A confirmation that still comes for this attempt finds no engine and is disconnected.
    smpp::EngineTable::Instance().Remove(id);
    m_connectError = answered ? kEventConnectRejected : kEventNoConnectAnswer;
  }
  return handle;
}

// Binds the connected link; false (the connection closed, m_connectError set) when it is not bound.
bool CPageEngineSMPP::Bind(Link& link, SxHandle handle) {
  TraceSelf("connected, binding");
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    link.BindAnswered = false;
  }
  uint32_t rc = 0;
  if (!SendBind(link, handle, &rc)) {
    TraceSelf(qvnx::base::Format("bind call failed %lu", static_cast<unsigned long>(rc)));
    CloseConnection(link);
    m_connectError = kEventBindNotSent;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_linkStatus = rc;
    return false;
  }
  TraceSelf("waiting for bind");
  if (!WaitUntil(kBindWaitMs, [&] { return link.BindAnswered; })) {
    CloseConnection(link);
    m_connectError = kEventNoBindAnswer;
    return false;
  }
  bool bound = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    bound = link.Bound;
  }
  if (!bound) {
    CloseConnection(link);  // the callback has kept the response's status
    m_connectError = kEventBindRejected;
  }
  return bound;
}

int CPageEngineSMPP::TryOpenConnection(Link& link) {
  TraceSelf("CPageEngineSMPP::TryOpen" + std::string(link.Name) + "Connection");
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_permanentFailure) return 0;
  }
  if (StillBound(link)) {
    TraceSelf(std::string(link.Name) + " link up");
    return 1;
  }
  CloseConnection(link);
  const SxHandle handle = Connect(link);
  return handle != 0 && Bind(link, handle) ? 1 : 0;
}

void CPageEngineSMPP::CloseConnection(Link& link) {
  const std::string name = link.Name;
  TraceSelf("Closing " + name + " Connection");
  SxHandle handle = 0;
  bool bound = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    handle = link.Handle;
    bound = link.Bound;
    if (bound && handle != 0) link.BindAnswered = false;
  }
  if (bound && handle != 0) {
    uint32_t rc = 0;
    if (smpp::SendUnbind(handle, &rc)) WaitUntil(kUnbindWaitMs, [&] { return link.BindAnswered; });
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    handle = link.Handle;
    link.DisconnectAnswered = false;
  }
  if (handle != 0) {
    TraceSelf("Sending Disconnect PDU");
    // Without the engine's lock: the kit's disconnect waits for the connection's last callback.
    uint32_t rc = 0;
    if (qvnx::smsc::sx_disconnect(handle, 0, &rc)) {
      WaitUntil(kDisconnectWaitMs, [&] { return link.DisconnectAnswered; });
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    link.Handle = 0;
    link.Bound = false;
    TraceSelf(name + " closed");
  }
  uint32_t id = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    id = link.Id;
    link.Id = 0;
  }
  if (id != 0) smpp::EngineTable::Instance().Remove(id);
}
