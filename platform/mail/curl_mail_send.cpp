// MailMessage::Send over libcurl's SMTP, with the protocol log.

#include <curl/curl.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/base/files.h"
#include "platform/mail/mail.h"
#include "platform/mail/transfer_cut.h"
#include "platform/net/net_errors.h"
#include "platform/net/tcp_socket.h"
#include "platform/net/tls_client.h"
#include "platform/net/tls_settings.h"
#include "platform/sync/cancel.h"

namespace qvnx::mail {

namespace {

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// The SMTP dialogue, collected and appended to the log file in one write (several senders may share
// the file).
class ProtocolLog {
 public:
  explicit ProtocolLog(std::string path) : path_(std::move(path)) {}
  bool enabled() const { return !path_.empty(); }

  // Splits at CR or LF and drops empty pieces, so a CR LF pair ends one entry, not two:
  // "250-a\r\n250 b\r\n" gives "250-a" and "250 b".
  void Lines(const char* prefix, std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string_view::npos) end = text.size();
      if (end > start) Line(prefix, text.substr(start, end - start));
      start = end + 1;
    }
  }
  void Line(const char* prefix, std::string_view text) {
    time_t now = time(nullptr);
    struct tm local {};
    // localtime_r fills a caller-owned struct, so senders on several threads do not share one
    // static result. The stamp is 19 characters plus the terminator, well inside the 32 bytes.
    localtime_r(&now, &local);
    char stamp[32];
    strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    text_ += std::string(stamp) + " " + prefix + std::string(text) + "\r\n";
  }
  void CountData(size_t n) { data_bytes_ += n; }
  // The result line (after the size of the message, when one went out), then one append to the file.
  void Finish(const std::string& result) {
    // Line() collects text even when no log is set; here that text is simply dropped with the
    // object.
    if (!enabled()) return;
    if (data_bytes_) Line("> ", "(message: " + std::to_string(data_bytes_) + " bytes)");
    Line("* ", result);
    // The log is a trace of the exchange: the message has been sent or failed whatever becomes of it.
    (void)base::AppendToFile(path_, text_);
  }

 private:
  std::string path_;
  std::string text_;
  size_t data_bytes_ = 0;
};

// libcurl's debug callback; `user` is the ProtocolLog given as CURLOPT_DEBUGDATA. The data has no
// terminating zero, so the view must be built with `size`. Raw TLS records and incoming data fall
// to the default case and are not logged.
int DebugToLog(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* log = static_cast<ProtocolLog*>(user);
  std::string_view text(data, size);
  switch (type) {
    case CURLINFO_TEXT:
      log->Lines("* ", text);
      break;
    case CURLINFO_HEADER_IN:
      log->Lines("< ", text);
      break;
    case CURLINFO_HEADER_OUT:
      log->Lines("> ", text);
      break;
    case CURLINFO_DATA_OUT:
      log->CountData(size);  // the message itself stays out of the log
      break;
    default:
      break;
  }
  return 0;
}

// Read position in the message. The string is borrowed and must stay alive and unchanged until the
// transfer ends.
struct Upload {
  const std::string* data;
  size_t at = 0;
};

// Copies as much as fits and moves `at` on. A 40000-byte message read through a 16384-byte buffer
// goes out as 16384, 16384 and 7232 bytes; a further call returns 0, which libcurl takes as the
// end of the data.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  // `at` grows only by amounts capped to what is left, so this subtraction cannot wrap below zero.
  size_t n = std::min(size * count, upload->data->size() - upload->at);
  std::memcpy(buffer, upload->data->data() + upload->at, n);
  upload->at += n;
  return n;
}

CURLcode SetTrust(CURL*, void* ssl_ctx, void*) {
  net::AddTrustToContext(ssl_ctx);
  return CURLE_OK;
}

// The result becomes the path of the smtp URL, which libcurl sends as the name in EHLO or HELO.
std::string LocalHeloName() {
  char name[256] = {};
  // The zeroed buffer and the length one short of it keep the name terminated even if gethostname
  // cuts it off.
  if (gethostname(name, sizeof(name) - 1) == 0 && net::IsValidHostName(name) && !net::IsAddressLiteral(name)) {
    return name;
  }
  return "localhost";
}

// "host", "host:port", "[v6]" or "[v6]:port".
bool SplitServer(const std::string& server, std::string& host, uint16_t& port) {
  std::string port_text;
  if (!server.empty() && server[0] == '[') {
    // For "[::1]:2525" the bracket closes at 4, so host is "::1" and the port text starts at 6.
    // Anything but a colon after the bracket is refused.
    size_t close = server.find(']');
    if (close == std::string::npos) return false;
    host = server.substr(1, close - 1);
    if (close + 1 < server.size()) {
      if (server[close + 1] != ':') return false;
      port_text = server.substr(close + 2);
    }
  } else {
    // The first colon splits, so an IPv6 address needs its brackets: a bare "::1" leaves ":1" as
    // port text, which the number check below refuses.
    size_t colon = server.find(':');
    host = server.substr(0, colon);
    if (colon != std::string::npos) port_text = server.substr(colon + 1);
  }
  // With no port text, also after a trailing colon, `port` keeps the value the caller put in.
  if (port_text.empty()) return true;
  char* end = nullptr;
  unsigned long value = std::strtoul(port_text.c_str(), &end, 10);
  // strtoul stops at the first character that is not a digit, so "25x" fails on *end. The range is
  // checked before the cast, which would otherwise cut 65561 down to 25.
  if (*end != 0 || value == 0 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

int32_t CertificateCode(CURL* curl) {
  long verify = 0;
  curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verify);
  // libcurl checks the host name itself after the chain and then reports "unspecified" (1).
  net::ChainStatus status = verify == 1 ? net::ChainStatus::kNameMismatch : net::ChainStatusFromLibraryCode(verify);
  if (status == net::ChainStatus::kExpired) return static_cast<int32_t>(net::SEC_E_CERT_EXPIRED);
  return static_cast<int32_t>(net::TrustErrorCode(status));
}

// Prefers the system error libcurl recorded for the connection. When that is 0, the caller's
// fallback stands, for example WSAECONNREFUSED after a failed connect.
int32_t SocketCode(CURL* curl, uint32_t fallback) {
  long os_errno = 0;
  curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &os_errno);
  return static_cast<int32_t>(os_errno ? net::WsaErrorFromErrno(static_cast<int>(os_errno)) : fallback);
}

// `stopped`: the sending thread's cancel cut the transfer short; it reads as a time-out unless the relay
// had refused a step.
int32_t MapFailure(CURL* curl, CURLcode code, bool stopped) {
  long reply = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
  // The relay's own refusal goes first, before a stop and before libcurl's code: a recipient
  // refused with 550 returns 550. Lower replies such as 250 or 354 belong to steps that passed and
  // explain no failure.
  if (reply >= 400 && reply <= 599) return static_cast<int32_t>(reply);
  if (stopped) return static_cast<int32_t>(net::WSAETIMEDOUT);
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return static_cast<int32_t>(net::WSAHOST_NOT_FOUND);
    case CURLE_COULDNT_CONNECT:
      return SocketCode(curl, net::WSAECONNREFUSED);
    case CURLE_OPERATION_TIMEDOUT:
      return static_cast<int32_t>(net::WSAETIMEDOUT);
    case CURLE_USE_SSL_FAILED:
      return kErrorStartTlsUnavailable;
    // libcurl reports a bad chain and a wrong host name with this same code; CertificateCode tells
    // them apart.
    case CURLE_PEER_FAILED_VERIFICATION:
      return CertificateCode(curl);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CERTPROBLEM:
      return static_cast<int32_t>(net::SEC_E_ILLEGAL_MESSAGE);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      return SocketCode(curl, net::WSAECONNRESET);
    default:
      return kErrorMailFailed;
  }
}

// The progress callback under a cancel scope: a stop ends the waits before the data goes out (the
// resolver's among them). From then on the cut (transfer_cut.h) ends them instead, so that an answer
// already in hand, the relay's acceptance of the message, is still read and the message counts as sent:
// aborting here could drop it unread.
int AbortBeforeData(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
  // A non-zero return makes curl_easy_perform end with CURLE_ABORTED_BY_CALLBACK, which Send
  // counts as stopped. `sent` counts uploaded message bytes, so it is still 0 during the
  // connection, TLS and envelope steps.
  return sync::CancelRequested() && sent == 0 ? 1 : 0;
}

}  // namespace

// Checks everything that can be checked locally before a handle exists, so a refused address or
// host opens no connection. The transfer then runs synchronously on the calling thread, and its
// outcome is turned into one result code plus a text.
int32_t MailMessage::Send() {
  static std::once_flag once;
  // The global setup must be done once before any handle is made; call_once also makes other first
  // senders wait until it has finished.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  last_error_text_.clear();

  if (recipients_.empty()) return Fail(kErrorBadAddress, "no recipient");
  // SetFromAddress and SetReplyTo store any text, so the check happens here, before the address
  // enters the envelope. Recipients were already checked in AddRecipient.
  if (!from_address_.empty() && !IsAcceptableAddress(from_address_)) {
    return Fail(kErrorBadAddress, "refused sender address");
  }
  if (!reply_to_.empty() && !IsAcceptableAddress(reply_to_)) return Fail(kErrorBadAddress, "refused reply address");

  const MailSettings settings = ReadMailSettings();
  std::string host = settings.relay_host;
  uint16_t port = settings.relay_port;
  // A server named on the message replaces the host but the port only when it names one: "relay2"
  // with RelayPort 2525 goes to relay2 on 2525.
  if (!server_.empty() && !SplitServer(server_, host, port)) {
    return Fail(static_cast<int32_t>(net::WSAHOST_NOT_FOUND), "bad server text");
  }
  if (!net::IsValidHostName(host)) return Fail(static_cast<int32_t>(net::WSAHOST_NOT_FOUND), "bad relay host name");

  TransferCut cut;  // outlives the handle, which closes its sockets through it
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) return Fail(kErrorMailFailed, "no mail handle");
  CURL* curl = handle.get();
  cut.Attach(curl);
  const bool ipv6 = host.find(':') != std::string::npos;
  const std::string url = "smtp://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/" +
                          LocalHeloName();
  const std::string from = "<" + from_address_ + ">";
  curl_slist* raw = nullptr;
  // curl_slist_append copies the string, so the temporary may go. Bcc recipients are in this list
  // too; only the headers leave them out.
  for (const auto& r : recipients_) raw = curl_slist_append(raw, ("<" + r.address + ">").c_str());
  std::unique_ptr<curl_slist, SlistDeleter> rcpt(raw);
  const std::string message = BuildMessage();
  Upload upload{&message};
  char error_text[CURL_ERROR_SIZE] = {};
  ProtocolLog log(log_file_);
  log.Line("* ", "Mail to " + host + " port " + std::to_string(port));

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
  // Keeps libcurl from using signals for its time-outs, which would not suit a program with
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(settings.timeout_seconds));
  // libcurl calls the progress function only when NOPROGRESS is off, and its default is on, so
  // both options are needed.
  if (sync::CancelScopeSet()) {
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, AbortBeforeData);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  }
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt.get());
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  // CURLUSESSL_TRY carries on in plain text when the relay offers no STARTTLS; CURLUSESSL_ALL
  // fails instead with CURLE_USE_SSL_FAILED, which MapFailure turns into
  // kErrorStartTlsUnavailable.
  const long use_ssl = settings.start_tls == StartTls::kRequired ? CURLUSESSL_ALL
                       : settings.start_tls == StartTls::kNever  ? CURLUSESSL_NONE
                                                                 : CURLUSESSL_TRY;
  curl_easy_setopt(curl, CURLOPT_USE_SSL, use_ssl);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, settings.verify_certificate ? 1L : 0L);
  // 2 is the value that makes libcurl match the certificate against the host name.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, settings.verify_certificate ? 2L : 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, SetTrust);
  // The buffer starts zeroed, so an empty text afterwards means libcurl wrote no detail and
  // curl_easy_strerror is used.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  if (log.enabled()) {
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, DebugToLog);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &log);
  }

  const CURLcode code = curl_easy_perform(curl);
  int32_t result = 0;
  if (code != CURLE_OK) {
    // A transfer ended by the cut need not come back as aborted by the callback, so both signs are
    // asked.
    const bool stopped = cut.Cut() || code == CURLE_ABORTED_BY_CALLBACK;
    result = MapFailure(curl, code, stopped);
    // When the relay had already refused a step, the result is its reply code and libcurl's own
    // text is kept, even if a stop came too.
    const bool timedOut = stopped && result == static_cast<int32_t>(net::WSAETIMEDOUT);
    last_error_text_ = timedOut ? "cut short: the program is stopping"
                                : (error_text[0] ? error_text : curl_easy_strerror(code));
  }
  log.Finish(result == 0 ? "Sent" : "Failed: " + last_error_text_);
  return result;
}

}  // namespace qvnx::mail
