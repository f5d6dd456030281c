// CPageEngineSMPP::Callback: the kit's connection events and received PDUs, on the kit's threads.
//
// The engine is found through the id the connection was opened with ("ua_param"); the table keeps the
// engine from being freed while the callback is inside it. Requests from the SMSC are answered whether
// or not an engine is found. A connection that leads to no engine (an attempt the engine gave up on,
// or one that outlived its engine) is disconnected as soon as it is confirmed.

#include <array>

#include "QVNXGateway/events/peer_text.h"
#include "QVNXGateway/events/trace_categories.h"
#include "QVNXGateway/smpp/page_engine_smpp.h"
#include "QVNXGateway/smpp/smpp_requests.h"
#include "platform/base/strings.h"

namespace {

using namespace qvnx::smsc;

constexpr uint32_t kStatusAlreadyBound = 5;
// ESME_RSYSERR: what a generic_nack without a status of its own counts as (never as accepted).
constexpr uint32_t kStatusSystemError = 8;
constexpr uint32_t kMaxShortMessage = 254;
constexpr uint32_t kMaxMessageId = 64;

void TraceCallback(const std::string& text) { PageEngineBase::Trace(kTraceSmpp, text); }

bool ReadNumber(SxDictio dictio, const char* key, uint32_t& value) {
  return sx_dictio_inquire(dictio, key, kSxTypeLong, &value, sizeof(value), nullptr);
}

// A String or Binary value of at most `max` bytes; false when absent.
bool ReadText(SxDictio dictio, const char* key, uint32_t type, uint32_t max, std::string& text) {
  std::string buffer(max + 1, '\0');
  if (!sx_dictio_inquire(dictio, key, type, buffer.data(), type == kSxTypeString ? max + 1 : max, nullptr)) {
    return false;
  }
  buffer.resize(buffer.find('\0'));  // read as text: a NUL byte ends it
  text = std::move(buffer);
  return true;
}

}  // namespace

// A PDU the SMSC sent on one of the engine's connections (`engine` null: the engine is gone): requests
// are answered, responses go to the engine.
void CPageEngineSMPP::OnReceivedPdu(CPageEngineSMPP* engine, SxHandle handle, SxDictio d) {
  uint32_t command = 0;
  uint32_t status = 0;
  uint32_t sequence = 0;
  if (!ReadNumber(d, "COMMAND_ID", command) || !ReadNumber(d, "COMMAND_STATUS", status) ||
      !ReadNumber(d, "SEQUENCE_NUMBER", sequence)) {
    return;
  }
  std::string text;
  switch (command) {
    case smpp::kSubmitSm:
      smpp::SendSubmitSMResp(handle, sequence, nullptr);
      TraceCallback("Received message for");
      if (ReadText(d, "SHORT_MESSAGE", kSxTypeBinary, kMaxShortMessage, text)) TraceCallback(PeerText(text));
      break;
    case smpp::kDeliverSm:
      smpp::SendDeliverSMResp(handle, sequence, nullptr);
      if (ReadText(d, "SHORT_MESSAGE", kSxTypeBinary, kMaxShortMessage, text)) {
        TraceCallback("Received deliver_sm with text: " + PeerText(text));
        // Receipts count only on the engine's own bound receiver connection.
        if (engine != nullptr && engine->IsBoundReceiver(handle)) {
          engine->HandleDeliveryReceipt(text);
        } else {
          TraceCallback("deliver_sm not on a bound receiver connection: not taken as a receipt");
        }
      }
      break;
    case smpp::kEnquireLink:
      smpp::SendEnquireLinkResp(handle, sequence, nullptr);
      break;
    case smpp::kGenericNack:
      // The kit passes on only a generic_nack that answers one of this connection's requests; one
      // that answers the submit_sm being waited for refuses that page.
      if (engine != nullptr) {
        engine->OnSubmitResponse(handle, sequence, status != 0 ? status : kStatusSystemError, std::string());
      }
      break;
    case smpp::kBindReceiver | smpp::kResponse:
    case smpp::kBindTransmitter | smpp::kResponse:
    case smpp::kBindTransceiver | smpp::kResponse:
      if (engine != nullptr) engine->OnBindResponse(handle, status);
      break;
    case smpp::kSubmitSm | smpp::kResponse: {
      std::string messageId;
      if (status == 0) ReadText(d, "MESSAGE_ID", kSxTypeString, kMaxMessageId, messageId);
      if (engine != nullptr) engine->OnSubmitResponse(handle, sequence, status, messageId);
      break;
    }
    case smpp::kUnbind | smpp::kResponse:
      TraceCallback("Received unbind response.");
      if (engine != nullptr) engine->OnUnbindResponse(handle, status);
      break;
    case smpp::kEnquireLink | smpp::kResponse:
      if (engine != nullptr) engine->OnLinkResponse(handle, sequence, status);
      break;
    default:
      // Other responses are ignored; other requests get the kit's generic response.
      if ((command & smpp::kResponse) == 0) sx_send_resp(handle, d, status == 0 ? 1 : 0, nullptr);
      break;
  }
}

int CPageEngineSMPP::Callback(SxEvent* event) {
  if (event == nullptr) return 1;
  uint32_t id = 0;
  if (!sx_inquire_key(event->handle, "ua_param", kSxTypeLong, &id, sizeof(id), nullptr)) id = 0;
  smpp::EngineTable::Hold hold(smpp::EngineTable::Instance(), id);
  CPageEngineSMPP* engine = hold.engine();
  TraceCallback("In Callback");

  switch (event->event) {
    case kSxEvConnectConfirm:
      TraceCallback("Connection Complete");
      if (engine != nullptr) {
        engine->OnConnectConfirm(hold.side(), id, event->handle);
      } else {
        sx_disconnect(event->handle, 0, nullptr);  // nobody waits for it any more
      }
      break;
    case kSxEvConnectIndication:
      // The kit makes outgoing connections only; an inbound one is never accepted.
      TraceCallback("Connection Indication ignored");
      break;
    case kSxEvConnectReject:
      TraceCallback("Connection Rejected");
      if (engine != nullptr) engine->OnConnectReject(hold.side(), id, event->result);
      break;
    case kSxEvSendReject:
      TraceCallback("Send Rejected");
      break;
    case kSxEvReceiveReject:
      TraceCallback("Receive Rejected");
      break;
    case kSxEvDisconnectConfirm:
    case kSxEvDisconnectIndication:
      if (engine != nullptr) engine->OnDisconnect(event->handle);
      break;
    case kSxEvReceivedPdu:
      OnReceivedPdu(engine, event->handle, event->dictio);
      break;
    default:
      break;
  }

  TraceCallback(qvnx::base::Format("%s (handle 0x%8.8lx)", SxResultText(event->event).c_str(),
                                   static_cast<unsigned long>(event->handle)));
  if (event->result != 0 && event->result != kSxSuccess) TraceCallback(SxResultText(event->result));
  TraceCallback("Leaving Callback");
  return 1;
}

void CPageEngineSMPP::OnConnectConfirm(smpp::Side side, uint32_t id, SxHandle handle) {
  bool stale = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    Link& link = LinkOf(side);
    if (link.Id != id || link.Handle != 0) {
      stale = true;
    } else {
      link.Handle = handle;
      link.ConnectAnswered = true;
      m_linkStatus = 0;
    }
  }
  if (stale) {
    sx_disconnect(handle, 0, nullptr);  // an attempt the engine no longer waits for
    return;
  }
  m_cv.notify_all();
}

void CPageEngineSMPP::OnConnectReject(smpp::Side side, uint32_t id, uint32_t result) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    Link& link = LinkOf(side);
    if (link.Id != id) return;
    m_linkStatus = result;
    link.ConnectAnswered = true;
  }
  m_cv.notify_all();
}

void CPageEngineSMPP::OnDisconnect(SxHandle handle) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Link* link : {&m_tx, &m_rx}) {
      if (link->Handle != handle) continue;
      link->Handle = 0;
      link->Bound = false;
      link->DisconnectAnswered = true;
      TraceSelf(std::string("Received ") + link->Name + " disconnect response");
    }
  }
  m_cv.notify_all();
}

void CPageEngineSMPP::OnBindResponse(SxHandle handle, uint32_t status) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Link* link : {&m_tx, &m_rx}) {
      if (link->Handle != handle) continue;
      const std::string name = link->Name;
      if (status == 0) {
        link->Bound = true;
        TraceSelf("Received positive " + name + " bind response");
      } else if (status == kStatusAlreadyBound) {
        link->Bound = true;
        TraceSelf("Received " + name + " already bound response");
      } else {
        link->Bound = false;
        m_linkStatus = status;
        TraceSelf("Received negative " + name + " bind response");
      }
      link->BindAnswered = true;
    }
  }
  m_cv.notify_all();
}

void CPageEngineSMPP::OnUnbindResponse(SxHandle handle, uint32_t status) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Link* link : {&m_tx, &m_rx}) {
      if (link->Handle != handle) continue;
      TraceSelf(std::string(link->Name) + " unbound.");
      link->BindAnswered = true;
      if (status == 0) link->Bound = false;
    }
  }
  m_cv.notify_all();
}

void CPageEngineSMPP::OnLinkResponse(SxHandle handle, uint32_t sequence, uint32_t status) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Link* link : {&m_tx, &m_rx}) {
      if (link->Handle != handle) continue;
      // Only the answer to the enquire_link being waited for counts; a late one is dropped, so it can
      // never be taken for a later test's answer.
      if (link->LinkSequence == 0 || sequence != link->LinkSequence) {
        TraceSelf(qvnx::base::Format("Dropped enquire_link response %u: no link test waits for it", sequence));
        continue;
      }
      link->LinkSequence = 0;
      m_linkStatus = status;
      const std::string name = link->Name;
      if (status == 0) {
        TraceSelf("Received positive " + name + " link response");
      } else {
        link->Bound = false;
        TraceSelf("Received negative " + name + " link response");
      }
      link->LinkAnswered = true;
    }
  }
  m_cv.notify_all();
}

void CPageEngineSMPP::OnSubmitResponse(SxHandle handle, uint32_t sequence, uint32_t status,
                                       const std::string& messageId) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the answer to the submit_sm being waited for counts; a late one (its page already given up)
    // is dropped, so it can never be taken for the next page's answer.
    if (!m_submitPending || handle != m_tx.Handle || sequence != m_submitSequence) {
      TraceSelf(qvnx::base::Format("Dropped submit_sm response %u: no page waits for it", sequence));
      return;
    }
    m_submitPending = false;
    m_submitStatus = status;
    if (status == 0) {
      m_lastMessageId = messageId;
      TraceSelf("Received positive submit_sm response with ID=" + PeerText(messageId));
    } else {
      TraceSelf("Received negative submit_sm response");
    }
  }
  m_cv.notify_all();
}

bool CPageEngineSMPP::IsBoundReceiver(SxHandle handle) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return handle != 0 && m_rx.Handle == handle && m_rx.Bound;
}
