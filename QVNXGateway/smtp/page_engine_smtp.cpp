#include "QVNXGateway/smtp/page_engine_smtp.h"

#include <unistd.h>

#include <cstring>
#include <mutex>
#include <utility>

#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/trace_categories.h"
#include "QVNXGateway/log/address_mask.h"
#include "QVNXGateway/process/process_state.h"
#include "QVNXGateway/process/service_process.h"
#include "common/device/entry_fields.h"
#include "platform/base/strings.h"
#include "platform/mail/mail.h"
#include "platform/mapi/mapi_types.h"

namespace {

constexpr std::string_view kSmtpSenderPrefix = "[SMTP:";

// "<directory>/QVSMTP.log" when SMTP logging is on, else "".
std::string LogFilePathFromSettings() {
  const GatewayConfiguration& settings = Configuration();
  if (!settings.SMTPLogging) return std::string();
  std::string path = settings.SMTPLoggingDirectory;
  if (path.empty() || path.back() != '/') path += '/';
  return path + kSmtpLogFileName;
}

// Whether a lookup's result answers for the rest of the call: found, not found or ambiguous. A failure of
// the directory itself is asked again by the next page.
bool IsAnswer(HRESULT hr) {
  return SUCCEEDED(hr) || hr == qvnx::mapi::MAPI_E_NOT_FOUND || hr == qvnx::mapi::MAPI_E_AMBIGUOUS_RECIP;
}

}  // namespace

void SetSmtpAddressLookup(SmtpAddressLookup lookup) {
  EngineState& s = Process().engines;
  std::lock_guard<std::mutex> lock(s.smtp_lookup_lock);
  s.smtp_lookup = std::move(lookup);
}

HRESULT LookupSmtpAddress(const std::string& name, std::string& address) {
  EngineState& s = Process().engines;
  SmtpAddressLookup lookup;  // empty: none is found
  {
    std::lock_guard<std::mutex> lock(s.smtp_lookup_lock);
    lookup = s.smtp_lookup;
  }
  return lookup ? lookup(name, address) : S_OK;
}

CPageEngineSMTP::CPageEngineSMTP(const std::string& entry, int32_t retries, MessageLog* log)
    : PageEngineBase(entry, retries, log, kTraceSmtp, /*alphaPinDigitsOnly=*/false),
      m_logFilePath(LogFilePathFromSettings()) {
  const std::optional<device::EntryFields> fields = device::ReadEntry(device::EntryProtocol::kSmtp, entry);
  if (!fields) return;
  m_addressTemplate = fields->Text(device::smtp_field::kAddressTemplate);
  SetMaxCharacters(fields->Limit(device::smtp_field::kMaxLength));
}

CPageEngineSMTP::~CPageEngineSMTP() = default;


std::string CPageEngineSMTP::RecipientAddress(const std::string& addressTemplate, const std::string& pin) {
  if (addressTemplate.find("%p") == std::string::npos) return pin + addressTemplate;
  std::string out;
  size_t from = 0;
  for (size_t at; (at = addressTemplate.find("%p", from)) != std::string::npos; from = at + 2) {
    out.append(addressTemplate, from, at - from).append(pin);
  }
  return out.append(addressTemplate, from, std::string::npos);
}

std::string CPageEngineSMTP::SenderSmtpAddress(const std::string& senderName, const std::string& senderAddress) {
  std::string sender;
  if (senderAddress.compare(0, kSmtpSenderPrefix.size(), kSmtpSenderPrefix) == 0) {
    sender = senderAddress.substr(kSmtpSenderPrefix.size());
    while (!sender.empty() && sender.back() == ']') sender.pop_back();
  } else if (!senderAddress.empty()) {
    auto known = m_senderLookups.find(senderAddress);
    if (known != m_senderLookups.end()) {
      sender = known->second;
    } else if (IsAnswer(LookupSmtpAddress(senderAddress, sender))) {
      m_senderLookups.emplace(senderAddress, sender);
    }
  } else {
    sender = senderName;
  }
  // A display name (or anything else that is no address) would give "MAIL FROM:<me>" or a refused page.
  if (!sender.empty() && !IsMailAddress(sender)) {
    Trace(kTraceSmtp, "Sender >" + logtext::MaskAddressText(sender) + "< is not a mail address.");
    sender.clear();
  }
  return sender;
}

bool CPageEngineSMTP::IsMailAddress(const std::string& text) {
  const size_t at = text.rfind('@');
  return at != std::string::npos && at > 0 && at + 1 < text.size() && qvnx::mail::IsAcceptableAddress(text);
}

std::string CPageEngineSMTP::ServiceSenderAddress() {
  const std::string setting = qvnx::mail::ReadMailSettings().sender_address;
  if (IsMailAddress(setting)) return setting;
  if (!setting.empty()) Trace(kTraceSmtp, "SenderAddress >" + setting + "< is not a mail address.");
  std::string service = GetServiceName();
  if (service.empty()) service = GetEventSourceName();
  char host[256] = {};
  if (::gethostname(host, sizeof(host) - 1) != 0 || host[0] == '\0') std::strcpy(host, "localhost");
  return service + "@" + host;
}

int CPageEngineSMTP::TrySendPage(const std::string& pin, const std::string& text, const std::string& senderName,
                                 const std::string& senderAddress) {
  const std::string recipient = RecipientAddress(m_addressTemplate, pin);
  TraceSelf("Modifying SMTP address.  Original is >" + m_addressTemplate + "<.  Modified is >" + recipient + "<.");
  TraceSelf("From: " + logtext::MaskAddressText(senderName) +
            " FromAddress: " + logtext::MaskAddressText(senderAddress));
  std::string sender = SenderSmtpAddress(senderName, senderAddress);
  // No address of the sender's own: the service's, with the sender's name to show who it is (masked like
  // the name in the page text, when it is itself an address).
  const bool named = sender.empty();
  if (named) sender = ServiceSenderAddress();
  const int32_t result =
      SendMail(sender, recipient, text, named ? logtext::MaskAddressText(senderName) : std::string());
  if (result != 0) {
    m_lastSendResult = result;
    SetErrorCode(kEventSmtpSendFailed);
    return 0;
  }
  SetErrorCode(0);
  return 1;
}

int32_t CPageEngineSMTP::SendMail(const std::string& sender, const std::string& recipient, const std::string& text,
                                  const std::string& senderName) {
  qvnx::mail::MailMessage mail;
  if (!m_logFilePath.empty()) mail.SetLogFile(m_logFilePath);
  mail.SetServer("");  // the relay of the mail settings
  mail.SetFromName(senderName);
  mail.SetFromAddress(sender);
  mail.SetReplyTo(sender);
  // A refused recipient is not added; the send then fails for want of one.
  (void)mail.AddRecipient("", recipient, qvnx::mail::RecipientType::kTo);
  mail.SetSubject("");
  mail.SetBody(text);
  const int32_t result = mail.Send();
  if (result != 0) TraceSelf("Mail to >" + recipient + "< not sent: " + mail.LastErrorText());
  return result;
}

void CPageEngineSMTP::ReportError(const std::string& pin) {
  if (ErrorCode() == 0) return;
  const std::string code = qvnx::base::HexLower(static_cast<uint32_t>(m_lastSendResult));
  // The server is the relay the mail went to (the address template only forms the recipient).
  const qvnx::mail::MailSettings mail = qvnx::mail::ReadMailSettings();
  const std::string relay = mail.relay_host + ":" + std::to_string(mail.relay_port);
  ReportEvent(ErrorCode(), pin.c_str(), relay.c_str(), code.c_str());
}

uint32_t CPageEngineSMTP::SendPage(QueuedPage& page, const std::string& text) {
  TrySendPage(page.Pin, text, page.From, page.SenderAddress);
  return ErrorCode();
}
