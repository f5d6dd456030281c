#pragma once
// The gateway start-up and logoff of the connector service, and the pieces of the gateway's process-wide
// state that both modes create: the lock of the new-mail list, the new-mail event and the event source
// handed over by the connector logon. That state lives in the process-wide state (section `gateway` of
// process/process_state.h, with its contract).
//
// HrServiceStartup runs once on the service thread (the service shell's service_startup hook);
// GatewayShutdown once on the service thread when the service ends (gateway_shutdown hook), after the
// main worker ended or was given up on. In standalone mode ("QuorvaneSV") nothing of MAPI is touched;
// in Exchange mode the MAPI logon is the gateway link's (exchange_link.h).
//
// A start-up that fails sets exit code 1359 and the stop event (the shell then stops the service with
// 1069) and writes one error event (1001) that says why: the first reason noted with FailStartup, and
// the failure code. In console mode the same text goes to standard error.

#include <memory>
#include <string>

#include "platform/base/hresult.h"
#include "platform/sync/critical_section.h"
#include "platform/sync/event.h"

// Gateway start-up: HrInternalGatewayLogon, then the connector logon (HrGWLogon). S_OK or the failure.
[[nodiscard]] HRESULT HrServiceStartup();

// The gateway's part of the start-up: the lock of the new-mail list and the new-mail event (both modes),
// then, in Exchange mode only, the gateway link's logon. kHrNoExchangeLink in Exchange mode without a
// link.
[[nodiscard]] HRESULT HrInternalGatewayLogon();

// Logoff: event 1036, the event source released, the global domain identifier freed (Exchange mode),
// and the dispatch lock dropped; the lock itself goes only once the main worker is done with it. When
// the main worker never ran, the objects the connector logon made are destroyed here. Always S_OK.
[[nodiscard]] HRESULT HrGWLogoff();
// What the service shell calls when the service ends: HrGWLogoff.
void GatewayShutdown();

// An event source opened by the connector logon under the current event source name.
struct GatewayEventSource {
  std::string Name;
};
// Opens one under the current event source name.
[[nodiscard]] std::unique_ptr<GatewayEventSource> RegisterGatewayEventSource();
// Stores the source for the gateway link: S_OK, or E_FAIL when one is stored already (then `source` is
// dropped) or `source` is empty.
[[nodiscard]] HRESULT SetGatewayEventSource(std::unique_ptr<GatewayEventSource> source);
// The stored source's name; empty when none is stored.
std::string GetGatewayEventSourceName();

// The new-mail event (auto-reset) and the lock of the new-mail list; nullptr before
// HrInternalGatewayLogon made them. They live until the process ends.
qvnx::sync::Event* GetNewMailEvent();
qvnx::sync::CriticalSection* GetNewMailListLock();

// Notes why the start-up fails (the first note wins until the next start-up) and returns `hr`.
[[nodiscard]] HRESULT FailStartup(HRESULT hr, const std::string& why);
