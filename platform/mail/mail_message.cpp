/*
 * Turns the stored properties of a mail into the text that follows the SMTP envelope, and reads
 * the relay settings from the registry. Texts are held as Windows-1252 and converted to UTF-8 only
 * while the message is built, then handed to the MIME encoders. Addresses are not encoded, so they
 * depend on the check in IsAcceptableAddress, which AddRecipient applies before storing one. A
 * failing call records its text through Fail, where LastErrorText finds it.
 */
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <random>

#include "platform/base/cp1252.h"
#include "platform/base/win32_error.h"
#include "platform/mail/mail.h"
#include "platform/mail/mime_text.h"
#include "platform/registry/registry.h"

namespace qvnx::mail {

namespace {

// Day and month names come from fixed tables because strftime would take them from the locale,
// while mail dates need the English ones.
std::string RfcDate(time_t now) {
  struct tm local {};
  localtime_r(&now, &local);
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // tm_gmtoff is in seconds east of UTC. The sign is taken off first so that the division yields
  // positive parts: -12600 gives -210 minutes, then "-0330".
  long offset = local.tm_gmtoff / 60;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char text[64];
  snprintf(text, sizeof(text), "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday], local.tm_mday,
           kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, sign,
           offset / 60, offset % 60);
  return text;
}

// An empty sender, or one with nothing after the "@", still needs a right-hand side for the
// Message-ID, hence the fixed fallback.
std::string Domain(const std::string& address) {
  size_t at = address.rfind('@');
  return at == std::string::npos || at + 1 == address.size() ? "quorvane.invalid" : address.substr(at + 1);
}

// Combines 64 random bits, freshly seeded per call, with the time in seconds, so mails built
// within the same second still get different ids.
std::string MessageId(const std::string& from) {
  std::random_device device;
  std::mt19937_64 random((static_cast<uint64_t>(device()) << 32) ^ device());
  char text[40];
  snprintf(text, sizeof(text), "%016llx.%lx", static_cast<unsigned long long>(random()),
           static_cast<unsigned long>(time(nullptr)));
  return "<" + std::string(text) + "@" + Domain(from) + ">";
}

// "Name" <address> or the bare address.
std::string Mailbox(const std::string& name_ansi, const std::string& address) {
  std::string name = EncodeDisplayName(base::AnsiToUtf8(name_ansi));
  return name.empty() ? address : name + " <" + address + ">";
}

uint32_t QueryDword(const registry::RegKey& key, std::string_view name, uint32_t fallback) {
  uint32_t value = 0;
  return key.QueryDword(name, value) == ERROR_SUCCESS ? value : fallback;
}

}  // namespace

MailSettings ReadMailSettings() {
  MailSettings settings;
  registry::RegKey key;
  if (key.Open(registry::Hive::kLocalMachine, kMailKey) != ERROR_SUCCESS) return settings;
  std::string host;
  if (key.QueryString("RelayHost", host) == ERROR_SUCCESS && !host.empty()) settings.relay_host = host;
  uint32_t port = QueryDword(key, "RelayPort", settings.relay_port);
  // The range is checked before the cast: 70000 would otherwise become 4464. A value out of range
  // keeps the default.
  if (port > 0 && port <= 65535) settings.relay_port = static_cast<uint16_t>(port);
  uint32_t tls = QueryDword(key, "StartTLS", static_cast<uint32_t>(settings.start_tls));
  if (tls <= 2) settings.start_tls = static_cast<StartTls>(tls);
  settings.verify_certificate = QueryDword(key, "VerifyCertificate", 1) != 0;
  uint32_t timeout = QueryDword(key, "TimeoutSeconds", settings.timeout_seconds);
  // 0 is not taken over, since libcurl reads a zero time-out as no limit at all.
  if (timeout > 0) settings.timeout_seconds = timeout;
  std::string sender;
  if (key.QueryString("SenderAddress", sender) == ERROR_SUCCESS) settings.sender_address = sender;
  return settings;
}

bool IsAcceptableAddress(std::string_view address) {
  if (address.empty() || address.size() > 254) return false;
  // The unsigned type matters: as signed char, bytes from 0x80 up would be negative and compare
  // wrongly with the limits.
  for (unsigned char c : address) {
    if (c <= 0x20 || c >= 0x7F || c == '<' || c == '>') return false;
  }
  return true;
}

MailMessage::MailMessage() = default;
MailMessage::~MailMessage() = default;

int32_t MailMessage::AddRecipient(std::string_view name, std::string_view address, RecipientType type) {
  if (!IsAcceptableAddress(address)) {
    return Fail(kErrorBadAddress, "refused recipient address");
  }
  recipients_.push_back(Recipient{std::string(name), std::string(address), type});
  return 0;
}

int32_t MailMessage::Fail(int32_t code, std::string text) {
  last_error_text_ = std::move(text);
  return code;
}

// Date and Message-ID are made anew on each call, so two calls on one message give different
// texts.
std::string MailMessage::BuildMessage() const {
  std::string m;
  m += "Date: " + RfcDate(time(nullptr)) + "\r\n";
  if (!from_address_.empty()) m += "From: " + Mailbox(from_name_, from_address_) + "\r\n";
  if (!reply_to_.empty()) m += "Reply-To: " + reply_to_ + "\r\n";
  for (RecipientType type : {RecipientType::kTo, RecipientType::kCc}) {
    std::string list;
    for (const Recipient& r : recipients_) {
      if (r.type != type) continue;
      // Folds after each address; the blank that starts the next line marks it as a continuation
      // of the same header.
      if (!list.empty()) list += ",\r\n ";
      list += Mailbox(r.name, r.address);
    }
    if (!list.empty()) m += (type == RecipientType::kTo ? "To: " : "Cc: ") + list + "\r\n";
  }
  // 9 is the length of "Subject: ", which shares the first line with the text.
  m += "Subject: " + EncodeHeaderText(base::AnsiToUtf8(subject_), 9) + "\r\n";
  m += "Message-ID: " + MessageId(from_address_) + "\r\n";
  m += "MIME-Version: 1.0\r\n";
  const std::string body = NormalizeLineEnds(base::AnsiToUtf8(body_));
  // 7bit when every byte is printable ASCII (tabs and line ends aside) and no line is too long.
  bool plain = true;
  size_t longest = 0;
  size_t length = 0;
  for (char ch : body) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\r' || c == '\n') {
      length = 0;
      continue;
    }
    // Counts without the CR LF. 998 is the mail standard's limit for a line; a longer one goes out
    // as quoted-printable, whose soft breaks shorten it.
    longest = std::max(longest, ++length);
    if ((c < 0x20 && c != '\t') || c >= 0x7F) plain = false;
  }
  if (plain && longest <= 998) {
    m += "Content-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: 7bit\r\n\r\n" + body;
  } else {
    m += "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
         QuotedPrintable(body);
  }
  // The text must end in CR LF so that the closing dot stands on its own line. An empty body
  // already ends in the blank line after the headers and gets nothing more.
  if (m.size() < 2 || m.compare(m.size() - 2, 2, "\r\n") != 0) m += "\r\n";
  return m;
}

}  // namespace qvnx::mail
