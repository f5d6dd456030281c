/*
 * Sends pages to a WCTP server as XML documents over HTTP and asks for the status of pages sent
 * earlier. The constructor only reads the entry; a connection is opened by OpenConnection or, when
 * none is open, by the first send or query. Each request fills a template, goes through Post, and
 * has its reply parsed. The Try methods make one attempt and leave their outcome in the shared
 * error code and m_lastText, while their callers repeat them. ReportError turns that state into an
 * event, so it has to run before another call overwrites it.
 */
#include "QVNXGateway/wctp/page_engine_wctp.h"

#include <algorithm>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/peer_text.h"
#include "QVNXGateway/flow/claim_check_list.h"
#include "QVNXGateway/log/message_log.h"
#include "QVNXGateway/process/service_process.h"
#include "QVNXGateway/wctp/wctp_document.h"
#include "QVNXGateway/wctp/wctp_events.h"
#include "QVNXGateway/wctp/wctp_response.h"
#include "common/device/access_entry.h"
#include "common/device/entry_fields.h"
#include "platform/base/cp1252.h"
#include "platform/base/files.h"
#include "platform/base/strings.h"
#include "platform/sync/clock.h"

namespace {

// The claim trace goes out under the bit the claim-check traces of the SNPP engine use.
constexpr uint32_t kTraceClaim = kTraceSnpp;
constexpr uint16_t kDefaultSecurePort = 443;

// Bytes a request path cannot carry as they are, written %XX (the other bytes, "/" and "?" among
// them, stay as the entry gives them).
std::string EscapePath(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    // A space becomes %20, "#" becomes %23 and byte 0xE9 becomes %E9. "#" would otherwise start a
    // fragment. "%" itself passes, so a path that is already escaped is not escaped twice.
    if (c <= 0x20 || c >= 0x7F || c == '#') {
      out.push_back('%');
      qvnx::base::AppendHexByte(out, c, /*upper=*/true);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// Failures of the HTTP layer that come before any traffic: the request could not be formed.
bool IsRequestError(uint32_t rc) {
  return rc == qvnx::http::ERROR_WINHTTP_INVALID_URL || rc == qvnx::http::ERROR_WINHTTP_INVALID_PARAMETER ||
         rc == qvnx::http::ERROR_WINHTTP_INCORRECT_HANDLE_STATE;
}

// Retries come on top of the first try: 2 gives three attempts, while 0 and negative values give
// one.
int Attempts(int32_t retries) { return std::max<int32_t>(retries, 0) + 1; }

}  // namespace

CPageEngineWCTP::CPageEngineWCTP(const std::string& entry, int32_t retries, MessageLog* log)
    : PageEngineBase(entry, retries, log, kTraceWctp) {
  TraceSelf("CPageEngineWCTP()");
  ParseEntry(entry);
  if (FAILED(GetInstallDirectory(GetServiceName(), m_templateDirectory))) m_templateDirectory.clear();
}

CPageEngineWCTP::~CPageEngineWCTP() { CloseConnection(); }

void CPageEngineWCTP::ParseEntry(const std::string& entry) {
  using namespace device::wctp_field;
  const std::optional<device::EntryFields> fields = device::ReadEntry(device::EntryProtocol::kWctp, entry);
  // An entry that cannot be read leaves the members as they were initialised and sets no length
  // limit.
  if (!fields) return;
  m_host = fields->Text(kHost);
  m_port = static_cast<uint16_t>(fields->Number(kPort));
  m_path = fields->Text(kPath);
  m_tls = fields->Flag(kTls);
  // Port 0 asks for the scheme's own port, as the HTTP stack reads it.
  if (m_port == 0) m_port = m_tls ? kDefaultSecurePort : kDefaultPort;
  m_senderId = fields->Value(kSenderId);
  m_securityCode = fields->Text(kSecurityCode);
  SetMaxCharacters(fields->Limit(kMaxLength));
  // The security code is left out of these traces.
  TraceSelf(m_host);
  TraceSelf(fields->Text(kPort));
  TraceSelf(m_path);
  TraceSelf(fields->Text(kTls));
  TraceSelf(m_senderId);
}

std::string CPageEngineWCTP::RequestPath() const { return "/" + device::DecodeWctpPath(m_path); }

// ---- connection ----

int CPageEngineWCTP::TryOpenConnection() {
  // Drops an earlier connection first, so the engine holds at most one at a time.
  CloseConnection();
  TraceSelf("TryOpenConnection()");
  // The HTTP stack needs no session of its own; naming the server is the step that can fail.
  TraceSelf("TryOpenConnection:Success at m_hSession");
  qvnx::http::ConnectionOptions options = m_httpOptions;
  // Works on a copy: the configured limit counts only when it is below kMaxResponseBytes, and
  // m_httpOptions keeps its own value.
  options.max_body_bytes = std::min(options.max_body_bytes, kMaxResponseBytes);
  const uint32_t rc = m_connection.Open(qvnx::base::AnsiToUtf8(m_host), m_port, m_tls, options);
  if (rc != 0) {
    SetErrorCode(kEventWctpConnect);
    // The error number is kept as hex text, which ReportError adds to the event.
    m_lastText = qvnx::base::HexLower(rc);
    return 0;
  }
  TraceSelf("TryOpenConnection:Success at m_hConnect");
  return 1;
}

int CPageEngineWCTP::OpenConnection() {
  TraceSelf("CPageEngineWCTP:OpenConnection");
  SetErrorCode(0);
  for (int i = 0; i < Attempts(Retries()); ++i) {
    if (TryOpenConnection()) {
      TraceSelf("CPageEngineWCTP:OpenConnection Successful");
      return 1;
    }
  }
  // Reported once, after the last attempt. The PIN is blank because no page is involved yet.
  ReportError("");
  TraceSelf("CPageEngineWCTP:OpenConnection Failed");
  return 0;
}

// Runs the same attempts as OpenConnection but raises no event: the caller gets 0 and finds the
// reason in ErrorCode().
int CPageEngineWCTP::Reconnect() {
  SetErrorCode(0);
  for (int i = 0; i < Attempts(Retries()); ++i) {
    if (TryOpenConnection()) return 1;
  }
  return 0;
}

void CPageEngineWCTP::CloseConnection() { m_connection.Close(); }

// ---- one request ----

std::string CPageEngineWCTP::ReadTemplate(const char* name) const {
  std::string text;
  // The template is read again for every request, so a changed file counts from the next one. A
  // failed read gives an empty text, not a partial one.
  if (!qvnx::base::ReadWholeFile(m_templateDirectory + name, text)) text.clear();
  return text;
}

void CPageEngineWCTP::KeepResponse(const std::string& response) const {
  if (!IsTraceOn(kTraceWctp)) return;
  // A trace copy for the administrator: a failed write loses only the copy, never the page.
  (void)qvnx::base::WriteFileAtomic(m_templateDirectory + kResponseDump, response);
}

// Returns true for any HTTP reply, a status such as 404 or 500 included; judging the answer is
// left to the caller. On false the error code is set, and response and httpStatus are untouched.
bool CPageEngineWCTP::Post(const std::string& document, std::string& response, long& httpStatus) {
  qvnx::http::Request request;
  request.method = "POST";
  request.path = EscapePath(RequestPath());
  request.headers = {"Content-Type: text/xml"};
  // The documents are texts of the program; the server gets them in UTF-8.
  request.body = qvnx::base::AnsiToUtf8(document);
  request.no_cache = true;
  qvnx::http::Response reply;
  const uint32_t rc = m_connection.Send(request, reply);
  // Tested before the general case, since these codes are nonzero too. m_lastText is not set here,
  // so it may still hold the text of an earlier failure.
  if (IsRequestError(rc)) {
    SetErrorCode(kEventWctpOpenRequest);
    return false;
  }
  if (rc != 0) {
    SetErrorCode(kEventWctpSendRequest);
    m_lastText = qvnx::base::HexLower(rc);
    return false;
  }
  response = std::move(reply.body);
  httpStatus = reply.status;
  return true;
}

int CPageEngineWCTP::TrySendPage(const QueuedPage& page, const std::string& text) {
  TraceSelf("CPageEngineWCTP:TrySendPage");
  const std::string templateText = ReadTemplate(kSendTemplate);
  WctpSendValues values;
  values.AllowResponse = page.TwoWay != 0;
  values.SenderId = m_senderId;
  values.SecurityCode = m_securityCode;
  values.Timestamp = WctpTimestamp(qvnx::sync::Now());
  values.Pin = page.Pin;
  values.Message = text;
  values.ReplyChoices = page.ReplyChoices;
  const std::string document = BuildSendDocument(templateText, values);
  if (IsTraceOn(kTraceWctp)) {
    // The document to be sent is already built, so clearing the code changes only the second copy,
    // made for the trace.
    values.SecurityCode.clear();
    TraceSelf(BuildSendDocument(templateText, values));
  }

  TraceSelf("Doing open");
  TraceSelf("Doing send");
  std::string response;
  long httpStatus = 0;
  if (!Post(document, response, httpStatus)) return 0;
  TraceSelf("Doing receive");
  TraceSelf("Doing query");
  TraceSelf("Doing read");
  TraceSelf(PeerText(qvnx::base::Utf8ToAnsi(response)));
  KeepResponse(response);

  const WctpResponse reply = ReadWctpResponse(response);
  // Decided by the body, not by the HTTP status: a WCTP answer is evaluated below whatever status
  // came with it.
  if (!reply.IsWctp) {
    // An error page of the web server or a proxy, or nothing at all: its HTTP status says what happened.
    SetErrorCode(kEventWctpServerRefused);
    m_lastText = qvnx::base::Format("HTTP status %ld", httpStatus);
    return 0;
  }
  const int32_t code = ReadSubmitResult(reply, m_lastText);
  // A claim needs both a two-way page and a tracking number from the server. Without a claim list
  // the number is only traced.
  if (page.TwoWay != 0 && reply.TrackingNumber) {
    Trace(kTraceClaim, "Claim Check is " + PeerText(*reply.TrackingNumber));
    if (ClaimCheckList* claims = ClaimList()) {
      claims->AddClaim(*reply.TrackingNumber, page.Pin, AccessEntry(), page.SenderAddress, page.SentTo,
                       page.Address, page.ReportRequested);
    }
  }
  // An event number of 0 stands for success, and it also clears what a failed earlier attempt left
  // in the error code.
  SetErrorCode(WctpResultEvent(code));
  return ErrorCode() == 0 ? 1 : 0;
}

uint32_t CPageEngineWCTP::SendPage(QueuedPage& page, const std::string& text) {
  SetErrorCode(0);
  // Tells the log whether the page carried reply choices; it does not say that the page went out.
  const int sent = page.ReplyChoices != nullptr ? 1 : 0;
  for (int i = 0; i < Attempts(Retries()); ++i) {
    // A server that cannot be named again ends the page here, without a work-file block.
    if (!m_connection.IsOpen() && !Reconnect()) return ErrorCode();
    // A refusal by the server is repeated just like a transport failure: with 2 retries a page can
    // be posted three times. An open connection is reused between attempts.
    if (TrySendPage(page, text)) {
      if (Log() != nullptr) Log()->LogWCTPResult(static_cast<uint32_t>(page.MessageId), 0, AccessEntry(), sent);
      return 0;
    }
  }
  if (Log() != nullptr) {
    // Only the last attempt's code reaches the work file. No event is raised here; the code is
    // returned to the caller.
    Log()->LogWCTPResult(static_cast<uint32_t>(page.MessageId), static_cast<int32_t>(ErrorCode()), AccessEntry(),
                         sent);
  }
  return ErrorCode();
}

// ---- status queries ----

int CPageEngineWCTP::TryGetMessageStatus(const std::string& claimId, const std::string& pin, int& delivered,
                                         int& replied, std::string& replyText) {
  TraceSelf("CPageEngineWCTP:TryGetMessageStatus");
  const std::string document = BuildQueryDocument(ReadTemplate(kQueryTemplate), m_senderId, pin, claimId);
  // Traced whole, unlike a page document, because the security code is not among the values it is
  // built from.
  TraceSelf(document);
  std::string response;
  long httpStatus = 0;
  if (!Post(document, response, httpStatus)) {
    // A request that could not be formed leaves no text of its own in m_lastText, so a fixed one
    // is traced.
    TraceSelf(ErrorCode() == kEventWctpOpenRequest ? std::string("Open Failed") : m_lastText);
    return 0;
  }
  TraceSelf("CPageEngineWCTP:QueryInfoStatusCode");
  TraceSelf("CPageEngineWCTP:Reading");
  TraceSelf(PeerText(qvnx::base::Utf8ToAnsi(response)));
  const WctpQueryStatus status = ReadQueryStatus(ReadWctpResponse(response));
  delivered = status.Delivered;
  replied = status.Replied;
  replyText = status.ReplyText;
  KeepResponse(response);
  TraceSelf(delivered ? "Delivered" : "Not Delivered");
  // 1 means that the query got a reply, not that the page was delivered; that is in the output
  // values.
  return 1;
}

int CPageEngineWCTP::GetMessageStatus(const std::string& claimId, const std::string& pin, int& delivered,
                                      int& replied, std::string& replyText) {
  // Cleared up front, so a query that never gets a reply returns 0 with "not delivered, not
  // replied" and an empty text.
  delivered = 0;
  replied = 0;
  replyText.clear();
  SetErrorCode(0);
  for (int i = 0; i < Attempts(Retries()); ++i) {
    if (!m_connection.IsOpen() && !Reconnect()) return 0;
    if (TryGetMessageStatus(claimId, pin, delivered, replied, replyText)) {
      TraceSelf(PeerText(replyText));
      return 1;
    }
  }
  return 0;
}

// ---- events ----

void CPageEngineWCTP::ReportError(const std::string& pin) {
  const uint32_t code = ErrorCode();
  // Codes outside the WCTP range raise no event.
  if (code < kEventWctpFirst || code > kEventWctpLast) return;
  const std::string port = qvnx::base::Format("%u", static_cast<unsigned>(m_port));
  // These two events take three strings and leave out m_lastText; the others add it as a fourth,
  // passed through PeerText because it can come from the server.
  if (code == kEventWctpNoResponse || code == kEventWctpOpenRequest) {
    ReportEvent(code, pin.c_str(), m_host.c_str(), port.c_str());
  } else {
    ReportEvent(code, pin.c_str(), m_host.c_str(), port.c_str(), PeerText(m_lastText).c_str());
  }
}
