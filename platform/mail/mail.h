#pragma once
// Outgoing mail through an SMTP relay (libcurl): one message with string properties, recipients and a
// send call, as the SMTP engine uses it.
//
// Settings (registry, HKEY_LOCAL_MACHINE\SOFTWARE\Quorvane\Mail; set them with qvnx-reg):
//   "RelayHost"         REG_SZ    the relay's host name or address, default "localhost"; used when
//                                 the message names no server
//   "RelayPort"         REG_DWORD default 25
//   "StartTLS"          REG_DWORD 0 never, 1 when the relay offers it (default), 2 required
//   "VerifyCertificate" REG_DWORD 1 (default): the relay's certificate must pass (chain to the system
//                                 CA store plus ExtraCAFile of platform/net/tls_settings.h, and the host
//                                 name); 0 accepts any certificate (a relay with a self-signed one)
//   "TimeoutSeconds"    REG_DWORD limit for one whole send, default 60
//   "SenderAddress"     REG_SZ    the address mails go out from when their sender is no mail address;
//                                 default empty (the SMTP engine then uses the service name at the
//                                 host name)
//
// The message: texts are Windows-1252; headers and body go out as UTF-8 (MIME encoded words in
// headers, quoted-printable body) or as plain ASCII when they are. Addresses are bare
// "local@domain" texts: CR, LF, other control bytes, blanks, "<", ">", non-ASCII bytes and empty
// recipients are refused (the sender may be empty: the null sender). Every line of the SMTP dialogue
// (commands, replies, connection and TLS notes; not the message itself) is appended to the log
// file when one is set.
//
// Send results: 0 when the relay accepted the message; otherwise
//   - the relay's SMTP reply code (421, 450, 550, 554 ...) when it refused a step;
//   - kErrorBadAddress for a refused address or no recipient (nothing is sent);
//   - Winsock-style codes: 10061 refused, 10060 timed out, 11001 host not found, 10054 connection lost;
//     10060 also when the sending thread's cancel event (platform/sync/cancel.h) cut the send short, at
//     any step of the dialogue (transfer_cut.h); a message whose acceptance (250) came in before that is
//     sent (0);
//   - kErrorStartTlsUnavailable when TLS is required and the relay does not offer it;
//   - certificate codes of platform/net/net_errors.h: SEC_E_CERT_EXPIRED, CERT_E_CN_NO_MATCH,
//     CERT_E_CHAINING, CERT_E_UNTRUSTEDROOT ...; SEC_E_ILLEGAL_MESSAGE for another TLS failure;
//   - kErrorMailFailed for anything else.
// LastErrorText() tells what went wrong in words. One object belongs to one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qvnx::mail {

inline constexpr std::string_view kMailKey = "SOFTWARE\\Quorvane\\Mail";

constexpr int32_t kErrorBadAddress = 87;                                       // ERROR_INVALID_PARAMETER
constexpr int32_t kErrorStartTlsUnavailable = static_cast<int32_t>(0x80090302);  // SEC_E_UNSUPPORTED_FUNCTION
constexpr int32_t kErrorMailFailed = static_cast<int32_t>(0x80004005);           // E_FAIL

enum class StartTls : uint32_t { kNever = 0, kWhenOffered = 1, kRequired = 2 };

struct MailSettings {
  std::string relay_host = "localhost";
  uint16_t relay_port = 25;
  StartTls start_tls = StartTls::kWhenOffered;
  bool verify_certificate = true;
  uint32_t timeout_seconds = 60;
  std::string sender_address;
};

// The settings above; missing or unreadable values keep their defaults.
MailSettings ReadMailSettings();

enum class RecipientType : int32_t { kTo = 0, kCc = 1, kBcc = 2 };

// True when `address` is a bare mail address this layer will put on the wire.
[[nodiscard]] bool IsAcceptableAddress(std::string_view address);

class MailMessage {
 public:
  MailMessage();
  ~MailMessage();
  MailMessage(const MailMessage&) = delete;
  MailMessage& operator=(const MailMessage&) = delete;

  // "host" or "host:port" of the relay; empty (the default) uses the settings.
  void SetServer(std::string_view server) { server_ = server; }
  // File the SMTP dialogue is appended to; empty (the default): no log.
  void SetLogFile(std::string_view path) { log_file_ = path; }
  void SetFromName(std::string_view name) { from_name_ = name; }
  void SetFromAddress(std::string_view address) { from_address_ = address; }
  void SetReplyTo(std::string_view address) { reply_to_ = address; }
  void SetSubject(std::string_view subject) { subject_ = subject; }
  void SetBody(std::string_view body) { body_ = body; }

  // Adds a recipient (`name` may be empty). 0, or kErrorBadAddress (the recipient is not added).
  [[nodiscard]] int32_t AddRecipient(std::string_view name, std::string_view address,
                                     RecipientType type = RecipientType::kTo);

  // Sends the message once. 0 or the failure code (see above).
  [[nodiscard]] int32_t Send();
  const std::string& LastErrorText() const { return last_error_text_; }

  // The message as it goes out after the envelope (headers and body, CR LF lines), for checks.
  std::string BuildMessage() const;

 private:
  struct Recipient {
    std::string name;
    std::string address;
    RecipientType type;
  };
  [[nodiscard]] int32_t Fail(int32_t code, std::string text);

  std::string server_;
  std::string log_file_;
  std::string from_name_;
  std::string from_address_;
  std::string reply_to_;
  std::string subject_;
  std::string body_;
  std::vector<Recipient> recipients_;
  std::string last_error_text_;
};

}  // namespace qvnx::mail
