#pragma once
// CPageEngineWCTP: delivers the pages of one call to a WCTP server. Each page is one XML document,
// built from the template "WCTPSend.xml" in the service's program directory, posted over HTTP (or
// HTTPS when the entry asks for it); the server's XML response says whether the page was accepted. For
// two-way pages the response's tracking number becomes a claim in the claim-check list the call thread
// handed over (SetClaimCheckList; none: no claim), and the claim-check threads later ask about it with
// GetMessageStatus ("WCTPQuery.xml").
//
// Access entry: "WCTP:host:port:path:TLS:sender id:security code:maximum page length"; the path is
// stored without its leading "/" and with "(47)" for each further "/" (device::EncodeWctpPath).
//
// Responses are read as XML (wctp_response.h), up to kMaxResponseBytes. A body that is not a WCTP
// response fails the attempt with event 2021 showing the HTTP status ("HTTP status 503"). The server's
// texts (its error text, tracking numbers, replies, the body traced once per response) reach events and
// traces only as PeerText shows them: control bytes escaped, at most 1 KB.
//
// Results: the error code is 0 or one of the events 2000-2026 (wctp_events.h); a page that is not
// accepted after its retries is reported once (with its PIN) and gets -1; a server that cannot be
// named leaves the pages to the next access entry (SendAlpha 0). Every page's result block goes into its
// work file (MessageLog::LogWCTPResult). The security code never reaches a trace, event or log.
// Debug bit 1024 traces each step and keeps the last response body in "WCTPResponse.xml".
//
// Threads: an engine belongs to the call worker or claim-check thread that built it.

#include <cstdint>
#include <string>

#include "QVNXGateway/engine/engine_base.h"
#include "common/device/entry_layout.h"
#include "platform/http/http.h"

class CPageEngineWCTP : public PageEngineBase {
 public:
  static constexpr uint16_t kDefaultPort = 80;
  static constexpr const char* kSendTemplate = "WCTPSend.xml";
  static constexpr const char* kQueryTemplate = "WCTPQuery.xml";
  static constexpr const char* kResponseDump = "WCTPResponse.xml";
  // The largest response body read; a larger one fails the attempt with event 2024 (the HTTP layer's
  // "no valid response", 2f78) without being read further.
  static constexpr size_t kMaxResponseBytes = 1u << 20;

  // Parses the entry (an entry of another protocol keeps every default) and looks up the template
  // directory; opens nothing.
  CPageEngineWCTP(const std::string& entry, int32_t retries, MessageLog* log);
  // Frees the pages still queued without changing their status; closes the connection.
  ~CPageEngineWCTP() override;

  // Names the server, up to retries + 1 times: 1, or 0 after reporting the failure (empty PIN).
  int OpenConnection() override;
  void CloseConnection() override;

  // Asks the server about claim `claimId` of `pin`, up to retries + 1 times (reconnecting first when
  // the connection is closed). 1 when a response came: `delivered`, `replied` and `replyText` tell what
  // it said. 0 when none came; no event is written.
  int GetMessageStatus(const std::string& claimId, const std::string& pin, int& delivered, int& replied,
                       std::string& replyText);
  int QueryClaim(const std::string& claimId, const std::string& pin, int& delivered, int& replied,
                 std::string& replyText) override {
    return GetMessageStatus(claimId, pin, delivered, replied, replyText);
  }

  // Event of the current error code: PIN, host, port and the last text (2022 and 2023: the first three).
  void ReportError(const std::string& pin) override;

  // The time-outs of the HTTP requests (by default 60 s to connect, 120 s for a whole request); a
  // larger body limit than kMaxResponseBytes is not taken.
  void SetHttpOptions(const qvnx::http::ConnectionOptions& options) { m_httpOptions = options; }

  const std::string& Host() const { return m_host; }
  uint16_t Port() const { return m_port; }
  // The path as the entry stores it (encoded), and as it is requested ("/" first, "/" restored).
  const std::string& Path() const { return m_path; }
  std::string RequestPath() const;
  bool Tls() const { return m_tls; }
  const std::string& SenderId() const { return m_senderId; }
  const std::string& TemplateDirectory() const { return m_templateDirectory; }
  bool IsConnected() const { return m_connection.IsOpen(); }

 protected:
  bool OpenForSend() override { return OpenConnection() != 0; }
  void CloseAfterSend() override { CloseConnection(); }
  uint32_t SendPage(QueuedPage& page, const std::string& text) override;

 private:
  void ParseEntry(const std::string& entry);
  int TryOpenConnection();
  int Reconnect();
  int TrySendPage(const QueuedPage& page, const std::string& text);
  int TryGetMessageStatus(const std::string& claimId, const std::string& pin, int& delivered, int& replied,
                          std::string& replyText);
  // Posts `document`; on success `response` is the whole body and `httpStatus` the response's status
  // code. On failure sets the error code (2023 or 2024 and the last text) and returns false.
  bool Post(const std::string& document, std::string& response, long& httpStatus);
  std::string ReadTemplate(const char* name) const;
  // With debug bit 1024 on, the response replaces "WCTPResponse.xml".
  void KeepResponse(const std::string& response) const;

  std::string m_host;
  uint16_t m_port = kDefaultPort;
  std::string m_path;
  bool m_tls = false;
  std::string m_senderId{device::wctp_field::kDefaultSenderId};
  std::string m_securityCode;
  std::string m_templateDirectory;  // ends with "/", or empty (bare file names)
  std::string m_lastText;
  qvnx::http::Connection m_connection;
  qvnx::http::ConnectionOptions m_httpOptions;
};
