// The SNPP engine's connection steps, pages and status queries. The reply lines are read by
// SnppConnection; the texts of the protocol are in snpp_protocol.cpp.

#include "QVNXGateway/snpp/page_engine_snpp.h"

#include <algorithm>

#include "QVNXGateway/engine/page_text.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/peer_text.h"
#include "QVNXGateway/flow/claim_check_list.h"
#include "QVNXGateway/log/message_log.h"
#include "QVNXGateway/snpp/snpp_events.h"
#include "platform/base/strings.h"
#include "platform/net/net_errors.h"
#include "platform/sync/cancel.h"
#include "platform/sync/clock.h"

using qvnx::base::Format;
using qvnx::base::HexLower;

namespace {

// The event of a failed connect: the certificate's expiry, a time-out, a refusal, or anything else.
uint32_t ConnectEvent(uint32_t error) {
  // Name resolution errors arrive here as well, since TryOpenConnection passes on whichever step
  // failed; those without a case of their own end in the general connect event.
  switch (error) {
    case qvnx::net::SEC_E_CERT_EXPIRED: return kEventSnppCertExpired;
    case qvnx::net::WSAETIMEDOUT: return kEventSnppNoAnswer;
    case qvnx::net::WSAECONNREFUSED: return kEventSnppRefused;
    default: return kEventSnppConnect;
  }
}

// Used for the greeting and the login only. No reply is a negative code and so counts as not
// positive, while page steps are judged by IsRefused instead.
bool IsPositive(int32_t code) { return code >= 200 && code <= 299; }

}  // namespace

// The entry is held twice: as text in the base, where AccessEntry supplies it for log lines and
// claims, and parsed in m_entry for connecting.
CPageEngineSNPP::CPageEngineSNPP(const std::string& entry, int32_t retries, MessageLog* log)
    : PageEngineBase(entry, retries, log, kTraceSnpp), m_entry(ParseSnppEntry(entry)) {
  SetMaxCharacters(m_entry.MaxCharacters);
}

CPageEngineSNPP::~CPageEngineSNPP() = default;

// ---- replies ----

SnppReply CPageEngineSNPP::SendCommand(const std::string& command, const std::string& shown) {
  // Lets callers go on after Judge or a time-out has closed the connection: the next command
  // simply gets no reply.
  if (!m_connection.IsOpen()) return SnppReply{};
  // Taken before sending, so the time spent in Send counts against the command's wait.
  const uint32_t start = qvnx::sync::TickCount();
  if (command.empty()) return ReadResponse(start, kGreetingWaitMs);
  if (IsTraceOn(kTraceSnpp)) {
    // The line end is cut from the traced copy only; `command` goes out unchanged.
    std::string text = shown.empty() ? command : shown;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    TraceSelf("SNPP Send Command " + text);
  }
  if (!m_connection.Send(command)) {
    TraceSelf("SNPP Return empty");
    return SnppReply{};
  }
  return ReadResponse(start, kCommandWaitMs);
}

SnppReply CPageEngineSNPP::ReadResponse(uint32_t startTick, uint32_t waitMs, bool answerDue) {
  const SnppConnection::Line line = m_connection.ReadLine(startTick, waitMs);
  if (line.TooLong) {
    // Not a reply of the protocol: the step fails as when none came (the connection is closed).
    TraceSelf("SNPP reply longer than " + std::to_string(SnppConnection::kMaxLineBytes) + " bytes: " +
              PeerText(line.Text));
    // A default reply carries no code, so callers handle this like silence.
    return SnppReply{};
  }
  if (!line.Complete) {
    // No whole line within the wait: whatever came is no reply, and the answer may still come. Read
    // on this connection, it would pass for the answer to the next command, so the connection ends.
    if (!line.Text.empty()) TraceSelf("SNPP reply without its line end: " + PeerText(line.Text));
    // Silence is normal only while further status lines are awaited, where answerDue is false and
    // the connection stays usable. Part of a line ends it in either case, because its remainder
    // would be read next. A connection that is already closed is not marked out of step, so later
    // pages do not reopen it.
    if ((answerDue || !line.Text.empty()) && m_connection.IsOpen()) {
      TraceSelf("SNPP closing the connection: its replies are out of step");
      m_connection.Close();
      m_outOfStep = true;
    }
    TraceSelf("SNPP Return empty");
    return SnppReply{};
  }
  // Only a complete line gets this far, so a code is not taken from half a reply.
  SnppReply reply = ParseReplyLine(line.Text);
  if (reply.Code == kNoReply) {
    TraceSelf("SNPP Return empty");
  } else if (IsTraceOn(kTraceSnpp)) {
    // For a line of nothing but CR LF, find_last_not_of gives npos, and npos + 1 wraps to 0, which
    // yields an empty string.
    TraceSelf("SNPP returned " + PeerText(line.Text.substr(0, line.Text.find_last_not_of("\r\n") + 1)));
  }
  return reply;
}

// Callers run this before Refused, which sends RESE only if the connection is still open. After a
// reply that ends the connection nothing more is sent, and the next try finds it closed and
// reconnects.
void CPageEngineSNPP::Judge(const SnppReply& reply) {
  if (EndsConnection(reply.Code)) m_connection.Close();
}

// Returns 0 so that a failed step can return its result directly. The reply text is kept because
// ReportError runs later, once the tries are over.
int CPageEngineSNPP::Refused(const SnppReply& reply, uint32_t eventId) {
  SetErrorCode(reply.Code == kNoReply ? kEventSnppNoResponse : eventId);
  m_lastReplyText = reply.Text;
  // Drops the half-entered page on the server, so the next try starts from PAGE again. The answer
  // is not judged: the page has already failed.
  if (m_connection.IsOpen()) SendCommand("RESE\r\n");
  return 0;
}

// ---- connection ----

int CPageEngineSNPP::TryOpenConnection() {
  TraceSelf("A");
  // A reconnect at the page limit comes here with the old connection still open, and this ends it
  // with QUIT before a new socket is created.
  CloseConnection();
  TraceSelf("B");
  if (m_entry.Tls) TraceSelf("B1");
  if (uint32_t err = m_connection.Create(m_entry.Tls)) {
    if (m_entry.Tls) TraceSelf("B3");
    m_lastSystemError = err;
    SetErrorCode(kEventSnppSocket);
    return 0;
  }

  TraceSelf("C");
  sockaddr_in address{};
  TraceSelf("C1");
  const uint32_t resolved = qvnx::net::ResolveIPv4(m_entry.Host, static_cast<uint16_t>(m_entry.Port), address);
  TraceSelf("E");
  // Connect runs only when the name was resolved; the first error of the two is handled below in
  // one place.
  const uint32_t err = resolved != 0 ? resolved : m_connection.Connect(address, m_entry.Host);
  if (err != 0) {
    if (m_entry.Tls) TraceSelf(m_entry.Host);
    TraceSelf("FA");
    if (m_entry.Tls) TraceSelf(HexLower(err));
    m_connection.Close();
    // Kept for ReportError, which shows it in hexadecimal.
    m_lastSystemError = err;
    SetErrorCode(ConnectEvent(err));
    return 0;
  }

  TraceSelf("G");
  SnppReply greeting = SendCommand("");
  TraceSelf("H");
  // Silence counts as a bad greeting too, and gets this event rather than the no-response one.
  // Returning 0 lets TryOpenWithRetries try again.
  if (!IsPositive(greeting.Code)) {
    SetErrorCode(kEventSnppGreeting);
    m_lastReplyText = greeting.Text;
    m_connection.Close();
    return 0;
  }

  // An entry without a user skips LOGI altogether. With one, the second argument of SendCommand is
  // the text for the trace, without the password.
  if (!m_entry.User.empty()) {
    const std::string user = CleanArgument(m_entry.User);
    SnppReply login = SendCommand("LOGI " + user + " " + CleanArgument(m_entry.Password) + "\r\n", "LOGI " + user);
    if (!IsPositive(login.Code)) {
      // The connection counts as made: each page then fails with this event and its own PIN.
      SetErrorCode(kEventSnppLogin);
      m_lastReplyText = login.Text;
      // Closing while still returning 1 stops the retry loop, so refused credentials are not sent
      // again, and the pages find a closed connection.
      m_connection.Close();
    }
  }
  return 1;
}

int CPageEngineSNPP::OpenConnection() {
  TraceSelf("CPageEngineSNPP:OpenConnection");
  SetErrorCode(0);
  if (TryOpenWithRetries()) {
    TraceSelf("CPageEngineSNPP:OpenConnection Successful");
    return 1;
  }
  // One event after the last attempt, with that attempt's error code. If the service stopped
  // before the first attempt, the code is still 0 and ReportError writes nothing.
  ReportError("");
  TraceSelf("CPageEngineSNPP:OpenConnection Failed");
  return 0;
}

int CPageEngineSNPP::Reconnect() { return TryOpenWithRetries(); }

int CPageEngineSNPP::TryOpenWithRetries() {
  // The count belongs to a connection, so it starts again with each round of opening.
  m_pagesOnConnection = 0;
  // The retries come on top of the first attempt: 5 gives 6 attempts, and a negative number still
  // gives one.
  const int32_t attempts = std::max(Retries(), 0) + 1;
  // Once the service stops no further attempt is made: the stop ends the call, not the provider.
  int opened = 0;
  for (int32_t i = 0; i < attempts && !opened && !qvnx::sync::CancelRequested(); ++i) opened = TryOpenConnection();
  // Only a connection that was made and then ended out of step is opened again for the next page; a
  // failed open, or a login that was refused or not answered, fails the pages that follow at once.
  m_outOfStep = false;
  return opened;
}

// Does nothing on a closed connection. Otherwise it can take as long as one command's wait,
// because the reply to QUIT is read.
void CPageEngineSNPP::CloseConnection() {
  if (!m_connection.IsOpen()) return;
  SendCommand("QUIT\r\n");
  m_connection.Close();
}

// ---- pages ----

int CPageEngineSNPP::TrySendPage(const std::string& pin, const std::string& text, int32_t twoWay,
                                 const std::string& senderAddress, const std::string& sentTo,
                                 const std::string& address, const ReplyChoiceList* replyChoices,
                                 int32_t reportRequested) {
  if (!m_connection.IsOpen()) return 0;
  // The answer to 2WAY is not judged, so a refusal does not stop the page. If no answer comes, the
  // connection is closed and PAGE below fails for want of a reply.
  if (twoWay) SendCommand("2WAY\r\n");

  // The same digits go into the claim later, so the claim names the PIN as the server received it.
  const std::string digits = KeepDigits(pin);
  SnppReply reply = SendCommand("PAGE " + digits + "\r\n");
  Judge(reply);
  if (IsRefused(reply.Code)) return Refused(reply, kEventSnppPin);

  // A line end inside the text would end the MESS command early and turn the rest into a command
  // of its own, so control bytes are blanked first.
  reply = SendCommand("MESS " + BlankControlBytes(text) + "\r\n");
  Judge(reply);
  if (IsRefused(reply.Code)) return Refused(reply, kEventSnppMessage);

  // One refused choice fails the whole page. SEND has not been given yet, so nothing has been
  // submitted.
  if (replyChoices != nullptr) {
    for (const std::string& choice : *replyChoices) {
      reply = SendCommand("MCRE " + CleanArgument(choice) + "\r\n");
      Judge(reply);
      if (IsRefused(reply.Code)) return Refused(reply, kEventSnppMessage);
    }
  }

  reply = SendCommand("SEND\r\n");
  Judge(reply);
  if (IsRefused(reply.Code)) return Refused(reply, kEventSnppSend);
  // Only a two-way page answered with 960 leaves a claim; any other accepted code counts as
  // delivered to the provider with nothing to ask about later.
  if (twoWay && reply.Code == 960) RecordClaim(reply.Text, digits, senderAddress, sentTo, address, reportRequested);

  // The page is already accepted, so this answer cannot fail it. If none comes, the connection
  // ends out of step and the next page reconnects.
  SendCommand("RESE\r\n");
  return 1;
}

// The access entry is stored with the claim because the status must be asked of the same provider.
// Without a claim list the id is only traced.
void CPageEngineSNPP::RecordClaim(const std::string& replyText, const std::string& pin,
                                  const std::string& senderAddress, const std::string& sentTo,
                                  const std::string& address, int32_t reportRequested) {
  const std::string claimId = ClaimIdOf(replyText);
  TraceSelf("Claim Check is " + PeerText(claimId));
  if (ClaimCheckList* claims = ClaimList()) {
    claims->AddClaim(claimId, pin, AccessEntry(), senderAddress, sentTo, address, reportRequested);
  }
}

int CPageEngineSNPP::SendPage(int32_t messageId, const std::string& pin, const std::string& text, int32_t twoWay,
                              const std::string& senderAddress, const std::string& sentTo,
                              const std::string& address, const ReplyChoiceList* replyChoices,
                              int32_t reportRequested, int sent) {
  // This check stands before the error code is cleared, so a login failure stays in place and each
  // later page reports it.
  if (!m_connection.IsOpen() && !m_outOfStep) return 0;
  SetErrorCode(0);
  const int32_t attempts = std::max(Retries(), 0) + 1;
  for (int32_t i = 0; i < attempts; ++i) {
    // A refused page is tried again on the same connection if it is still open; otherwise a new
    // one is opened. Reconnect has its own attempts, so its failure ends the page at once.
    if (!m_connection.IsOpen() && !Reconnect()) return 0;
    if (TrySendPage(pin, text, twoWay, senderAddress, sentTo, address, replyChoices, reportRequested)) {
      if (MessageLog* log = Log()) log->LogSNPPResult(static_cast<uint32_t>(messageId), 0, AccessEntry(), sent);
      return 1;
    }
  }
  if (MessageLog* log = Log()) {
    log->LogSNPPResult(static_cast<uint32_t>(messageId), static_cast<int32_t>(ErrorCode()), AccessEntry(), sent);
  }
  return 0;
}

uint32_t CPageEngineSNPP::SendPage(QueuedPage& page, const std::string& text) {
  // A limit of 0 or less means none. With a limit of 2, the third page finds the count at 2 and
  // goes out on a new connection.
  if (m_entry.PagesPerConnection > 0 && m_pagesOnConnection >= m_entry.PagesPerConnection) {
    TraceSelf("Closing connection - exceeded max messages");
    // The result is not needed: if it fails, SendPage finds no connection and the connect error is
    // reported for this page.
    Reconnect();
  }
  const int sent = page.ReplyChoices != nullptr ? 1 : 0;
  const int ok = SendPage(page.MessageId, page.Pin, text, page.TwoWay, page.SenderAddress, page.SentTo,
                          page.Address, page.ReplyChoices, page.ReportRequested, sent);
  // Failed pages count as well. If SendPage reconnected on the way, the count was reset to 0, so
  // this makes it 1 for the new connection.
  ++m_pagesOnConnection;
  if (ok) return 0;
  // A page that was not accepted always fails with an event, even when no step set one.
  if (ErrorCode() == 0) SetErrorCode(kEventSnppNoResponse);
  return ErrorCode();
}

// ---- claims ----

int CPageEngineSNPP::GetMessageStatus(const std::string& claimId, int& delivered, int& replied,
                                      std::string& replyText) {
  // Cleared before any return, so the caller does not read the result of an earlier claim.
  delivered = 0;
  replied = 0;
  replyText.clear();
  if (!m_connection.IsOpen() && !m_outOfStep) return 0;
  // Cleared only once a query will really be tried; on a closed connection the earlier code stays.
  SetErrorCode(0);
  const int32_t attempts = std::max(Retries(), 0) + 1;
  for (int32_t i = 0; i < attempts; ++i) {
    if (!m_connection.IsOpen() && !Reconnect()) return 0;
    if (TryGetMessageStatus(claimId, delivered, replied, replyText)) {
      TraceSelf(PeerText(replyText));
      return 1;
    }
  }
  return 0;
}

int CPageEngineSNPP::TryGetMessageStatus(const std::string& claimId, int& delivered, int& replied,
                                         std::string& replyText) {
  SnppReply reply = SendCommand("MSTA " + CleanArgument(claimId) + "\r\n");
  Judge(reply);
  // The code set here is not reported by the status query itself; it only marks why the try
  // failed.
  if (IsRefused(reply.Code)) return Refused(reply, kEventSnppPin);

  // Further status lines follow until none comes or a 259 line ends them; the last one before decides.
  SnppReply decisive = reply;
  // Each line gets a fresh 3 s wait, so the loop lasts at most 64 * 3 = 192 s. If 861 is followed
  // by 889 and then silence, 889 decides; a 259 ends the loop without becoming the decisive line.
  for (int i = 0; i < kMaxStatusLines; ++i) {
    SnppReply next = ReadResponse(qvnx::sync::TickCount(), kStatusLineWaitMs, /*answerDue=*/false);
    if (next.Code == kNoReply || next.Code == 259) break;
    decisive = next;
  }
  delivered = 0;
  replied = 0;
  replyText.clear();
  // A reply from the device implies delivery, so both flags are set. Any code other than 889 and
  // 861 leaves both at 0, yet the method returns 1 because the server did answer.
  if (decisive.Code == 889) {
    replied = 1;
    delivered = 1;
    replyText = AfterFirstWord(AfterFirstWord(decisive.Text));  // past the message tag and pass code
  } else if (decisive.Code == 861) {
    delivered = 1;
  }
  return 1;
}

// MSTA identifies the message by its claim alone, so the PIN plays no part here.
int CPageEngineSNPP::QueryClaim(const std::string& claimId, const std::string& pin, int& delivered, int& replied,
                                std::string& replyText) {
  (void)pin;
  return GetMessageStatus(claimId, delivered, replied, replyText);
}

// ---- events ----

void CPageEngineSNPP::ReportError(const std::string& pin) {
  // The strings are held in locals because ReportEvent gets bare pointers into them. Each case
  // passes them in the order of its event's insertion strings, so the order must change together
  // with the event text.
  const std::string port = Format("%d", m_entry.Port);
  const std::string system = HexLower(m_lastSystemError);
  const char* host = m_entry.Host.c_str();
  const std::string shownReply = PeerText(m_lastReplyText);
  const char* reply = shownReply.c_str();
  const uint32_t code = ErrorCode();
  switch (code) {
    case kEventSnppSocket: ReportEvent(code, system.c_str()); break;
    case kEventSnppNoAnswer: ReportEvent(code, host, port.c_str()); break;
    case kEventSnppRefused:
    case kEventSnppConnect: ReportEvent(code, host, port.c_str(), system.c_str()); break;
    case kEventSnppGreeting: ReportEvent(code, reply); break;
    case kEventSnppPin:
    case kEventSnppMessage:
    case kEventSnppSend:
    // A refused login is reported with a PIN because it surfaces page by page, not when the
    // connection is opened.
    case kEventSnppLogin: ReportEvent(code, pin.c_str(), host, port.c_str(), reply); break;
    case kEventSnppNoResponse:
    case kEventSnppCertExpired: ReportEvent(code, pin.c_str(), host, port.c_str()); break;
    default: break;
  }
}
