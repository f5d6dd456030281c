#pragma once
// CPageEngineSNPP: delivers the pages of one call to a service provider over SNPP (RFC 1861, with the
// level 3 two-way commands 2WAY, MCRE and MSTA), over plain TCP or, when the access entry asks for it,
// over TLS (CSslSocket).
//
// A call worker builds it from the call's current "SNPP:" access entry, queues the pending pages
// (PageEngineBase), and calls SendAlpha: OpenConnection, then per page PAGE, MESS, MCRE per reply
// choice, SEND and RESE (2WAY first on a two-way page), then QUIT. Each page's result goes into its
// PageStatus and its work file (MessageLog::LogSNPPResult); a two-way page accepted with 960 leaves a
// claim in the claim-check list. A claim-check thread builds its own engine for the provider's entry and
// asks about each claim with GetMessageStatus (MSTA), between OpenConnection and CloseConnection.
//
// Failures are events 3000-3010 (snpp_events.h), reported once (OpenConnection without a PIN, a failed
// page with its PIN); the error code holds the last one. Command arguments never carry control bytes
// (CleanArgument). Traces use Debug category 128 and never show the LOGI password or the entry's. The
// server's replies reach events and traces only as PeerText shows them (control bytes escaped, at most
// 1 KB); a reply line past SnppConnection::kMaxLineBytes counts as no reply and closes the connection.
// Waits go through the platform/sync clock: greeting 60 s, each command 8 s, each further status line
// 3 s. A command whose reply line has not come whole (with its CR LF) when its wait ends gets no reply
// (3008) and ends its connection, with nothing more sent on it; the next attempt or page connects anew.
//
// One thread uses an engine at a time (the call worker or claim-check thread that built it).

#include <cstdint>
#include <string>

#include "QVNXGateway/engine/engine_base.h"
#include "QVNXGateway/snpp/snpp_connection.h"
#include "QVNXGateway/snpp/snpp_protocol.h"
#include "QVNXGateway/snpp/ssl_socket.h"

class CPageEngineSNPP : public PageEngineBase {
 public:
  static constexpr uint32_t kGreetingWaitMs = 60000;
  static constexpr uint32_t kCommandWaitMs = 8000;
  static constexpr uint32_t kStatusLineWaitMs = 3000;
  // The most further status lines one MSTA reads (a server cannot keep the engine reading for ever).
  static constexpr int kMaxStatusLines = 64;

  // Parses the entry; opens nothing. `log` (not owned) may be null: no work-file lines then.
  CPageEngineSNPP(const std::string& entry, int32_t retries, MessageLog* log);
  // Closes a connection still open (without QUIT); pages still queued keep their status.
  ~CPageEngineSNPP() override;

  // 1 when a connection is open (after up to retries + 1 attempts, none after the service's stop),
  // else 0 with the failure event reported without a PIN. A login the server refused still gives 1: the
  // connection is then closed and every page fails with 3009.
  int OpenConnection() override;
  // QUIT on an open connection, its reply read, the connection closed.
  void CloseConnection() override;
  // OpenConnection's attempts without traces and without the event.
  int Reconnect();

  // One page with the engine's retries; the work-file line of its result. 1 accepted, 0 not (the
  // error code says why). `sent`: the work file's sent flag. A connection closed on entry gives 0 at
  // once, without a work-file line, keeping the error code.
  int SendPage(int32_t messageId, const std::string& pin, const std::string& text, int32_t twoWay,
               const std::string& senderAddress, const std::string& sentTo, const std::string& address,
               const ReplyChoiceList* replyChoices, int32_t reportRequested, int sent);
  // One try of PAGE, MESS, MCRE..., SEND on the open connection (2WAY first and RESE last). 1 accepted.
  int TrySendPage(const std::string& pin, const std::string& text, int32_t twoWay, const std::string& senderAddress,
                  const std::string& sentTo, const std::string& address, const ReplyChoiceList* replyChoices,
                  int32_t reportRequested);

  // The state of one claim (MSTA). 1 when the server answered: `delivered` and `replied` from its last
  // status line (889 both, 861 delivered), `replyText` the device's reply. 0 (both flags 0, no event)
  // when the connection is closed on entry or no try succeeded.
  int GetMessageStatus(const std::string& claimId, int& delivered, int& replied, std::string& replyText);
  int QueryClaim(const std::string& claimId, const std::string& pin, int& delivered, int& replied,
                 std::string& replyText) override;

  // Writes the event of the current error code with its insertion strings (nothing for other codes).
  void ReportError(const std::string& pin) override;

  const SnppEntry& Entry() const { return m_entry; }
  bool IsConnected() const { return m_connection.IsOpen(); }

 protected:
  bool OpenForSend() override { return OpenConnection() == 1; }
  void CloseAfterSend() override { CloseConnection(); }
  // SendAlpha's step for one page: a new connection when the page limit is reached, then SendPage.
  uint32_t SendPage(QueuedPage& page, const std::string& text) override;

 private:
  int TryOpenConnection();
  // Up to retries + 1 attempts of TryOpenConnection, none once the service stops. 1 when one succeeded.
  int TryOpenWithRetries();
  int TryGetMessageStatus(const std::string& claimId, int& delivered, int& replied, std::string& replyText);
  // Sends `command` (with its CR LF) and reads the reply within 8 s; an empty command reads the
  // greeting within 60 s. `shown` replaces the command in the trace. No reply (-2) when not connected.
  SnppReply SendCommand(const std::string& command, const std::string& shown = {});
  // One reply line. A wait that ends without a whole line gives no reply and, when an answer was due or
  // part of a line came, ends the connection (m_outOfStep): a late answer must never be read as the
  // answer to a later command.
  SnppReply ReadResponse(uint32_t startTick, uint32_t waitMs, bool answerDue = true);
  // A judged reply: a 4xx refusal ends the connection.
  void Judge(const SnppReply& reply);
  // After a refused step: the error code (3008 when there was no reply), the reply text kept, RESE.
  int Refused(const SnppReply& reply, uint32_t eventId);
  void RecordClaim(const std::string& replyText, const std::string& pin, const std::string& senderAddress,
                   const std::string& sentTo, const std::string& address, int32_t reportRequested);

  SnppEntry m_entry;
  CSslSocket m_ssl;  // declared before the connection that borrows it
  SnppConnection m_connection{m_ssl};
  std::string m_lastReplyText;
  uint32_t m_lastSystemError = 0;
  int32_t m_pagesOnConnection = 0;
  // The connection was ended because a command got no whole answer in time: the next page or status
  // query connects anew (a connection closed for any other reason is not reopened for it).
  bool m_outOfStep = false;
};
