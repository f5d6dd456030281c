#pragma once
// SEAM: the Exchange side of the connector, which the gateway link fills in. The connector logon, the
// main worker and the logoff call these at the places where Exchange mode differs from standalone mode;
// standalone mode calls none of them.
//
// Until a link with every member is installed, Exchange mode cannot start: the gateway start-up fails
// with kHrNoExchangeLink and names the missing member in an error event, and the service stops with 1069.
//
// Every member runs on the thread named beside it. Install the link before WinMain; it is read by the
// service's threads afterwards. It lives in the process-wide state (section `wiring` of
// process/process_state.h).

#include <functional>
#include <string>

#include "platform/base/hresult.h"

class CallThread;
class MessageList;
struct GatewayConfiguration;

// E_NOTIMPL: Exchange mode was asked for, but this program has no gateway link.
inline constexpr HRESULT kHrNoExchangeLink = E_NOTIMPL;

struct ExchangeLink {
  // Service thread, gateway start-up: the checks of the Exchange services and the MAPI logon with the
  // gateway profile (store, MTS-IN, MTS-OUT, address book, global address list, new-mail advise).
  // A failure fails the start-up; nothing of it may stay behind.
  std::function<HRESULT()> logon;
  // Service thread, connector logon: create the reminder manager.
  std::function<HRESULT()> create_reminder_manager;
  // Service thread, connector logon: the gateway's global domain identifier from its X.400 address.
  std::function<HRESULT(const std::string& x400Address)> build_global_domain_id;
  // Logoff (service thread, after the main worker): free the global domain identifier.
  std::function<void()> free_global_domain_id;
  // Main worker: hand the flow objects what the link offers them (delivery reports, the claim-check
  // threads' receipt and reply mails). The daily device export is wired by the main worker itself.
  std::function<void(MessageList& messages, CallThread& dispatcher)> wire;
  // Main worker, after the configuration is loaded: the reminder settings, then StartScanAD.
  std::function<void(const GatewayConfiguration& settings)> start_reminders;
  // RPC threads (IQVNXAdmin): ReminderManager::StartScanAD.
  std::function<void()> start_reminder_scan;
  // Main worker, before the started event: empty MTS-IN and start the new-mail handler for the address
  // type. A failure stops the service with 1359 (no started event).
  std::function<HRESULT(const std::string& addressType)> start_intake;
  // Main worker, first step of the teardown: destroy the reminder manager (stops its threads).
  std::function<void()> destroy_reminder_manager;
  // Main worker, after GWMain: wait for the new-mail threads (the intake batches) to end.
  std::function<HRESULT()> wait_for_new_mail_threads;
  // Logoff (service thread, after the main worker and the new-mail threads): release what `logon` made.
  std::function<void()> logoff;
};

// The name of the first member of `link` that is empty, or nullptr when every member is set.
const char* MissingExchangeLinkMember(const ExchangeLink& link);

// Installs the link (copied).
void SetExchangeLink(const ExchangeLink& link);
// The link in force (members possibly empty).
const ExchangeLink& GetExchangeLink();
