#pragma once
// CPageEngineSMTP: delivers the pages of a call whose current access entry is an "SMTP:" entry. Every
// page becomes one mail, sent through the relay of platform/mail, to the entry's address template with
// the device's PIN put in. One attempt per page (the retry count is not used), no work-file lines, no
// claim checks; a page the relay did not take is failed with event 5000 and the next page is tried.
//
// Entry: "SMTP:<address template>[:<maximum characters per page>]", read with device::ReadEntry (EntrySplit::kPlain).
// The template's "%p" (every one) becomes the PIN; a template without "%p" follows the PIN.
//
// Ownership and threads: as PageEngineBase (engine_base.h). The engine runs on its call thread only;
// each SendMail builds and drops its own mail object. The sender lookup (SetSmtpAddressLookup) is shared
// by all engines and may be replaced at any time; it lives in the process-wide state (section `engines`
// of process/process_state.h).

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "QVNXGateway/engine/engine_base.h"
#include "QVNXGateway/process/process_state.h"
#include "platform/base/hresult.h"

// Event 5000: %1 PIN, %2 the relay ("host:port" of the mail settings), %3 the send result in lowercase
// hexadecimal.
inline constexpr uint32_t kEventSmtpSendFailed = 0xC0001388;
// The protocol log's file name in the SMTP logging directory.
inline constexpr const char* kSmtpLogFileName = "QVSMTP.log";

// SEAM: the primary SMTP address of the directory entry named `name` (MAPI_GetSMTPAddress of the
// Exchange gateway link): `address` receives it and is left as it is when there is none. The link sets
// it at start-up in Exchange mode; until one is set (standalone mode, or no link in this program), none
// is found and a page whose sender address is no "[SMTP:...]" text goes out from ServiceSenderAddress.
using SmtpAddressLookup = EngineState::SmtpAddressLookup;
// Replaces the lookup; an empty function restores the default (finds nothing).
void SetSmtpAddressLookup(SmtpAddressLookup lookup);
// Calls the current lookup.
[[nodiscard]] HRESULT LookupSmtpAddress(const std::string& name, std::string& address);

class CPageEngineSMTP : public PageEngineBase {
 public:
  // Parses the entry (a first field other than "SMTP", in any case, leaves the template empty) and takes
  // the log file path from the SMTPLogging settings. `retries` is kept but not used; `log` not owned.
  CPageEngineSMTP(const std::string& entry, int32_t retries, MessageLog* log);
  ~CPageEngineSMTP() override;

  // The queue operations are PageEngineBase's; an alphanumeric page keeps its PIN as given, a numeric
  // one only its digits. The page's From names the sender.
  // Sends one page: the recipient from the template, the sender by the sender rules. 1 when the relay
  // took it (error code 0); 0 otherwise (error code 5000; the event gives the mail layer's result).
  int TrySendPage(const std::string& pin, const std::string& text, const std::string& senderName,
                  const std::string& senderAddress);
  // One mail through the relay; 0 when it was taken, else the mail layer's failure code. `senderName`:
  // the From header's display name (none when empty).
  int32_t SendMail(const std::string& sender, const std::string& recipient, const std::string& text,
                   const std::string& senderName = std::string());

  // Event 5000 with the PIN, the relay and the last send result.
  void ReportError(const std::string& pin) override;

  const std::string& AddressTemplate() const { return m_addressTemplate; }
  const std::string& LogFilePath() const { return m_logFilePath; }

  // The recipient address for a PIN: every "%p" of the template replaced by it, or the PIN followed by
  // the template when it has none.
  static std::string RecipientAddress(const std::string& addressTemplate, const std::string& pin);
  // The sender's SMTP address: the text inside a "[SMTP:...]" sender address, else the lookup's answer
  // for a non-empty sender address, else the sender name. A result that is no mail address
  // (IsMailAddress) gives "". The lookup is asked once per sender address in the life of the engine
  // (one call): the pages of a call mostly share their sender, and each answer is a directory search.
  std::string SenderSmtpAddress(const std::string& senderName, const std::string& senderAddress);
  // True for a bare "local@domain" address the mail layer takes, with both parts present.
  static bool IsMailAddress(const std::string& text);
  // The address a page goes out from when its sender has none: the SenderAddress mail setting when it
  // is a mail address, else the service name at the host name. The mail then shows the sender's name
  // as display name.
  static std::string ServiceSenderAddress();

 protected:
  uint32_t SendPage(QueuedPage& page, const std::string& text) override;

 private:
  std::string m_addressTemplate;
  std::string m_logFilePath;
  int32_t m_lastSendResult = 0;
  std::map<std::string, std::string> m_senderLookups;  // sender address -> the lookup's answer
};
