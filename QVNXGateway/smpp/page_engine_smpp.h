#pragma once
// CPageEngineSMPP: delivers pages to a short message service centre over SMPP v3.4 through the SMSC
// kit (platform/smsc), as the external short message entity.
//
// Unlike the other engines it is not built per call: the dispatcher keeps one engine per SMPP access
// entry text for the life of the service and lets one call worker at a time use it. The engine holds
// two connections to the SMSC: a transmitter (TX, bind_transmitter, carries submit_sm) and a receiver
// (RX, bind_receiver, brings the deliver_sm delivery receipts). Its link thread tests both every 60
// seconds and rebuilds them when they are down. The kit reports connection events and received PDUs on
// its own threads through the static Callback, which finds the engine by the id it gave the kit.
//
// Files: page_engine_smpp.cpp (construction, destruction, events, waits), smpp_link.cpp (the link
// thread and the two connections), smpp_callback.cpp (the kit's callback), smpp_submit.cpp (page
// submission and delivery receipts), smpp_requests.cpp (PDU templates), smpp_entry.cpp (the entry).
//
// Threads: the call worker of the current SMPP call (constructor, queue operations, SendAlpha); the
// link thread; the kit's connection threads (Callback, HandleDeliveryReceipt); the dispatcher at stop
// (destructor, after every worker has ended). One mutex guards the connection state, the answer flags
// and the submit state; it is never held while the engine asks the kit to disconnect or while the
// callback calls out of the engine. The worker and the link thread keep out of each other's way with
// the sending and link-check flags: connections are only rebuilt while no page is being submitted.
//
// Failures are events 4000-4013 (messages_smpp.inc) and page statuses; nothing is thrown. The SMSC's
// texts (short messages, message ids, receipt fields) reach traces only as PeerText shows them.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "QVNXGateway/engine/engine_base.h"
#include "QVNXGateway/smpp/smpp_engine_table.h"
#include "QVNXGateway/smpp/smpp_entry.h"
#include "platform/smsc/smsc.h"
#include "platform/sync/thread.h"

class CPageEngineSMPP : public PageEngineBase {
 public:
  // Event ids (severity bits included).
  static constexpr uint32_t kEventNoSubmitResponse = 0xC0000FA0;   // 4000
  static constexpr uint32_t kEventInvalidPin = 0xC0000FA1;         // 4001
  static constexpr uint32_t kEventSubmitRefused = 0xC0000FA2;      // 4002
  static constexpr uint32_t kEventKitNotInitialized = 0xC0000FA3;  // 4003 (written by StartSmscKit)
  static constexpr uint32_t kEventNoConnectAnswer = 0xC0000FA4;    // 4004
  static constexpr uint32_t kEventConnectRejected = 0xC0000FA5;    // 4005
  static constexpr uint32_t kEventBindNotSent = 0xC0000FA6;        // 4006
  static constexpr uint32_t kEventNoBindAnswer = 0xC0000FA7;       // 4007
  static constexpr uint32_t kEventBindRejected = 0xC0000FA8;       // 4008
  static constexpr uint32_t kEventBadSystemId = 0xC0000FA9;        // 4009
  static constexpr uint32_t kEventBadPassword = 0xC0000FAA;        // 4010
  static constexpr uint32_t kEventBadSystemType = 0xC0000FAB;      // 4011
  static constexpr uint32_t kEventBindProhibited = 0xC0000FAC;     // 4012
  static constexpr uint32_t kEventNotBound = 0xC0000FAD;           // 4013
  // The error code of a page the SMSC asked to be sent later (PageStatus -3).
  static constexpr uint32_t kErrorDelayed = static_cast<uint32_t>(-3);

  // Reads the entry, starts the link thread and waits up to 60000 ms for its first connection attempt.
  // The engine is usable whether or not the connections came up (pages then fail with 4013). The kit
  // must be up (sx_init) for the whole life of the engine. `log` is not owned and may be null.
  CPageEngineSMPP(const std::string& entry, int32_t retries, MessageLog* log);
  // Stops and joins the link thread, unbinds and disconnects TX then RX, and returns only when no kit
  // callback can reach the engine any more. Must not run on a kit thread.
  ~CPageEngineSMPP() override;

  // The kit's event callback for every connection of every SMPP engine (given to sx_init and
  // sx_connect). Returns 1.
  static int Callback(qvnx::smsc::SxEvent* event);

  // Matches a delivery receipt (the text of a deliver_sm that arrived on this engine's bound receiver
  // connection) with its claim and mails "has been received by" to the sender when the receipt reports
  // delivery; other receipts are logged only. Runs on the RX connection's kit thread.
  void HandleDeliveryReceipt(const std::string& text);

  // Where HandleDeliveryReceipt sends its receipt mails (any thread; none: receipts are only traced).
  void SetMailSubmitter(MailSubmitter submit) override;

  // The submit interval after status 88 (throttled) when it was `intervalMs`: the rate in pages per
  // second drops by one while it is 2 or more, then by a tenth while it is at least 0.2, then stays.
  static uint32_t SlowerInterval(uint32_t intervalMs);

  // ---- observation ----
  const SmppSettings& Settings() const { return m_settings; }
  bool TxBound();
  bool RxBound();
  // Set for good by a bind refused for its system id, password or system type (never by a connect
  // that was refused or timed out: the SMSC may be back at the next check).
  bool PermanentFailure();
  uint32_t SubmitIntervalMs();

 protected:
  // One page with the engine's retries (pacing, the 30-second response wait, the back-off on status
  // 88, the wait after status 1040); writes the page's work-file result. Returns the new error code:
  // 0 sent, kErrorDelayed, or the failure's event id.
  uint32_t SendPage(QueuedPage& page, const std::string& text) override;
  // Delayed pages get -3; any other failure FailPage.
  void PageNotSent(QueuedPage& page) override;
  // The event of the page error code with the PIN and this engine's host and port.
  void ReportError(const std::string& pin) override;

 private:
  // One of the two connections. Guarded by m_mutex.
  struct Link {
    const char* Name;                  // "TX" or "RX"
    uint32_t Id = 0;                   // table id of the current connect attempt or connection
    qvnx::smsc::SxHandle Handle = 0;   // 0: none
    bool Bound = false;
    bool ConnectAnswered = false;
    bool BindAnswered = false;         // bind or unbind answered
    bool LinkAnswered = false;         // enquire_link answered
    uint32_t LinkSequence = 0;         // sequence number of the enquire_link awaited (0: none)
    bool DisconnectAnswered = false;
  };

  // ---- smpp_link.cpp ----
  void StartLinkThread();
  void SMPPLinkThread();
  // One link check: enquire_link on each bound connection, then OpenConnection when one is down.
  void CheckLinks();
  int OpenConnection();
  int TryOpenConnections();
  int TryOpenTXConnection() { return TryOpenConnection(m_tx); }
  int TryOpenRXConnection() { return TryOpenConnection(m_rx); }
  int TryOpenConnection(Link& link);
  void CloseTXConnection() { CloseConnection(m_tx); }
  void CloseRXConnection() { CloseConnection(m_rx); }
  void CloseConnection(Link& link);
  // enquire_link on a bound connection; true when it is still bound afterwards (a missing answer
  // leaves it bound).
  bool TestLink(Link& link);
  // Sends an enquire_link on the link's connection and waits for its own answer; true when it came. An
  // answer that comes after the wait is dropped, so it is never taken for a later enquire_link's.
  bool AskLink(Link& link);
  bool SendBind(Link& link, qvnx::smsc::SxHandle handle, uint32_t* result);
  // The steps of TryOpenConnection: the test of a link that shows bound, a new connection (its handle or
  // 0) and its bind.
  bool StillBound(Link& link);
  qvnx::smsc::SxHandle Connect(Link& link);
  bool Bind(Link& link, qvnx::smsc::SxHandle handle);

  // ---- smpp_callback.cpp (on kit threads) ----
  void OnConnectConfirm(smpp::Side side, uint32_t id, qvnx::smsc::SxHandle handle);
  void OnConnectReject(smpp::Side side, uint32_t id, uint32_t result);
  void OnDisconnect(qvnx::smsc::SxHandle handle);
  // A PDU received on a connection of `engine` (null: the engine is gone), on the kit's thread.
  static void OnReceivedPdu(CPageEngineSMPP* engine, qvnx::smsc::SxHandle handle, qvnx::smsc::SxDictio d);
  void OnBindResponse(qvnx::smsc::SxHandle handle, uint32_t status);
  void OnUnbindResponse(qvnx::smsc::SxHandle handle, uint32_t status);
  void OnLinkResponse(qvnx::smsc::SxHandle handle, uint32_t sequence, uint32_t status);
  // The answer to a submit_sm: its submit_sm_resp, or a generic_nack (then `status` is never 0).
  void OnSubmitResponse(qvnx::smsc::SxHandle handle, uint32_t sequence, uint32_t status,
                        const std::string& messageId);
  // Whether `handle` is this engine's RX connection and it is bound.
  bool IsBoundReceiver(qvnx::smsc::SxHandle handle);

  // ---- smpp_submit.cpp ----
  // The steps of TrySendPage: the submit_sm sent, its answer awaited, the page's result of its status.
  bool SendSubmit(const std::string& destination, const std::string& body, bool deliveryReport);
  bool AwaitSubmitResponse(uint32_t& status, std::string& messageId);
  int PageResult(uint32_t status);
  // One submit_sm and its response: 1 accepted (sent or delayed), 0 failed; sets the error code. A
  // submit_sm the kit refuses to send, or one answered by generic_nack, fails at once with 4002 (the
  // kit's result code or the nack's status as the status).
  int TrySendPage(const std::string& pinDigits, const std::string& text, int32_t twoWay,
                  const std::string& senderAddress, const std::string& sentTo, const std::string& deviceAddress,
                  int32_t deliveryReport);

  // ---- page_engine_smpp.cpp ----
  Link& LinkOf(smpp::Side side) { return side == smpp::Side::kTx ? m_tx : m_rx; }
  // Waits until `done` (evaluated with m_mutex held) or `ms` have passed; on the link thread a stop
  // request also ends the wait, and on a thread with a cancel scope (the call worker during SendAlpha
  // and the construction) the service's stop. Returns done().
  bool WaitUntil(uint32_t ms, const std::function<bool()>& done);
  // A fixed wait; on the link thread it ends early when a stop is requested. False when stopping.
  bool LinkSleep(uint32_t ms);
  bool OnLinkThread() const;
  bool Stopping();
  // Writes the event `code` with its insertion strings: `pin` where the event takes one, `status` as
  // its error code.
  void ReportSmppEvent(uint32_t code, const std::string& pin, uint32_t status) const;

  const SmppSettings m_settings;

  std::mutex m_mutex;
  std::condition_variable m_cv;
  // ---- guarded by m_mutex ----
  Link m_tx{"TX"};
  Link m_rx{"RX"};
  bool m_stop = false;
  bool m_firstConnectPending = true;
  bool m_sending = false;
  bool m_linkCheck = false;
  bool m_permanentFailure = false;
  uint32_t m_linkStatus = 0;     // last bind / enquire_link status, or why a connection was rejected
  bool m_submitPending = false;
  uint32_t m_submitSequence = 0;  // sequence number of the submit_sm awaited (0: none known yet)
  uint32_t m_submitStatus = 0;    // command_status of the last submit_sm_resp matched
  std::string m_lastMessageId;    // MESSAGE_ID of the last positive submit_sm_resp

  // ---- link thread only ----
  uint32_t m_connectError = 0;  // event of the last connection failure (kept apart from the page error)

  // ---- call worker only ----
  uint32_t m_submitIntervalMs = 100;
  uint32_t m_lastSubmitTick = 0;
  bool m_submitted = false;

  std::unique_ptr<qvnx::sync::Thread> m_linkThread;

  std::mutex m_mailMutex;
  MailSubmitter m_mail;  // guarded by m_mailMutex
};
