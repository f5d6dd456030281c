/*
 * Brings the gateway up and takes it down on the service thread. The start-up goes on to HrGWLogon
 * only when HrInternalGatewayLogon succeeded; steps that fail leave a reason through FailStartup,
 * which is joined with the final code into one report. The logoff first settles with the main
 * worker who tears the objects down, then drops the dispatch lock. One mutex guards the failure
 * note and the event source, while an atomic flag tells whether the new-mail pair may be handed
 * out.
 */
#include "QVNXGateway/gateway/gateway_startup.h"

#include <cstdio>
#include <mutex>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/gateway/connector_logon.h"
#include "QVNXGateway/gateway/exchange_link.h"
#include "QVNXGateway/gateway/gateway_mode.h"
#include "QVNXGateway/gateway/gateway_objects.h"
#include "QVNXGateway/gateway/main_worker.h"
#include "QVNXGateway/process/process_state.h"
#include "QVNXGateway/process/service_process.h"
#include "common/config/product_names.h"
#include "platform/base/strings.h"

namespace {

void Trace(const std::string& text) { TraceEvent(kTraceService, text); }

// The failure note, the event source and the new-mail state (made by HrInternalGatewayLogon, never
// freed: the gateway link's threads may use them to the end).
GatewayState& State() { return Process().gateway; }

std::string TakeFailureNote() {
  GatewayState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  std::string why = std::move(s.failure);
  // A moved-from string holds an unspecified value, and FailStartup tests the note for empty, so
  // it is cleared explicitly.
  s.failure.clear();
  return why;
}

// With E_FAIL and a noted reason the text reads "The QuorvaneEX service could not start: <reason>
// (error 0x80004005)."; without a note the colon and the reason drop out.
void ReportStartupFailure(HRESULT hr) {
  std::string why = TakeFailureNote();
  std::string text = "The " + GetServiceName() + " service could not start";
  if (!why.empty()) text += ": " + why;
  text += qvnx::base::Format(" (error 0x%08x).", static_cast<uint32_t>(hr));
  ReportErrorEvent(kEventText, text.c_str());
  if (!IsServiceMode()) std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

HRESULT FailStartup(HRESULT hr, const std::string& why) {
  GatewayState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // An inner step's precise reason survives when a caller further out adds a more general one.
  if (s.failure.empty()) s.failure = why;
  return hr;
}

HRESULT HrServiceStartup() {
  Trace("in HrServiceStartup()");
  TakeFailureNote();
  HRESULT hr = HrInternalGatewayLogon();
  if (SUCCEEDED(hr)) {
    Trace("calling HrGWLogon()");
    hr = HrGWLogon();
  }
  Trace("HrServiceStartup ending with " + qvnx::base::HexLower(static_cast<uint32_t>(hr)));
  if (FAILED(hr)) {
    SetServiceExitCode(kExitInternalError, 0);
    SignalServiceStop();
    ReportStartupFailure(hr);
  }
  return hr;
}

HRESULT HrInternalGatewayLogon() {
  Trace("In HrInternalGatewayLogon");
  Trace("HrInternalGatewayLogon LOC1");
  Trace("HrInternalGatewayLogon LOC2");
  const std::string service = GetServiceName();
  if (service.empty()) return FailStartup(E_FAIL, "the service has no name");
  Trace("HrInternalGatewayLogon LOC3");
  Trace("HrInternalGatewayLogon LOC4");
  // exchange() returns the old flag, so only the first call resets the event; a later logon leaves
  // a pending signal alone.
  if (!State().new_mail_made.exchange(true)) State().new_mail_event.Reset();
  Trace("HrInternalGatewayLogon LOC5");
  // The mode is worked out from the name because the connector logon, which selects it, runs after
  // this. In a fresh process GetGatewayMode would still answer Exchange here, even for the
  // standalone service.
  if (!GatewayModeForService(service).ExchangeMode) return S_OK;

  if (const char* missing = MissingExchangeLinkMember(GetExchangeLink())) {
    return FailStartup(kHrNoExchangeLink,
                       std::string("Exchange mode needs the Exchange gateway link, whose member ") + missing +
                           " this program does not have; run the standalone server \"" +
                           product::kStandaloneServiceName + "\" instead");
  }
  HRESULT hr = GetExchangeLink().logon();
  if (FAILED(hr)) return FailStartup(hr, "the logon to Exchange as a gateway failed");
  return hr;
}

HRESULT HrGWLogoff() {
  Trace("HrGWLogoff");
  ReportInfoEvent(kEventServiceStopped, GetGatewayMode().DisplayName);
  {
    std::lock_guard<std::mutex> g(State().lock);
    State().event_source.reset();
  }
  if (IsExchangeMode()) {
    if (const auto& free_id = GetExchangeLink().free_global_domain_id) free_id();
  }
  // An atomic change of the worker's phase decides this: either GWMain has begun and owns the
  // teardown, or this call claims it and a GWMain that starts later returns at once.
  if (TakeObjectsFromMainWorker()) {
    // The main worker never ran (it could not be started): nobody else will end the dispatcher.
    if (IsExchangeMode()) {
      if (const auto& destroy = GetExchangeLink().destroy_reminder_manager) destroy();
    }
    DestroyGatewayObjects();
  }
  // Has to follow the teardown above, because the CallThread was built with a reference to this
  // lock.
  ReleaseDispatchLock();
  if (IsExchangeMode()) {
    if (const auto& logoff = GetExchangeLink().logoff) logoff();
  }
  Trace("HrGWLogoff Done");
  return S_OK;
}

// The logoff always succeeds; its result is kept for the gateway link's signature.
void GatewayShutdown() { (void)HrGWLogoff(); }

std::unique_ptr<GatewayEventSource> RegisterGatewayEventSource() {
  return std::make_unique<GatewayEventSource>(GatewayEventSource{GetEventSourceName()});
}

HRESULT SetGatewayEventSource(std::unique_ptr<GatewayEventSource> source) {
  GatewayState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (!source || s.event_source) return E_FAIL;
  s.event_source = std::move(source);
  return S_OK;
}

std::string GetGatewayEventSourceName() {
  GatewayState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // The name is copied while the lock is held, so the caller's string outlives a logoff that
  // releases the source.
  return s.event_source ? s.event_source->Name : std::string();
}

qvnx::sync::Event* GetNewMailEvent() { return State().new_mail_made.load() ? &State().new_mail_event : nullptr; }

qvnx::sync::CriticalSection* GetNewMailListLock() {
  return State().new_mail_made.load() ? &State().new_mail_list_lock : nullptr;
}
