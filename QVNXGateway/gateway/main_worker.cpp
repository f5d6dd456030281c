#include "QVNXGateway/gateway/main_worker.h"

#include <memory>
#include <mutex>
#include <string>

#include "QVNXGateway/com/class_objects.h"
#include "QVNXGateway/com/com_flow.h"
#include "QVNXGateway/com/com_flow_adapter.h"
#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/config/configured_modems.h"
#include "QVNXGateway/dispatch/call_thread.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/export/auto_export.h"
#include "QVNXGateway/flow/message_list.h"
#include "QVNXGateway/gateway/exchange_link.h"
#include "QVNXGateway/gateway/gateway_mode.h"
#include "QVNXGateway/gateway/gateway_objects.h"
#include "QVNXGateway/log/message_log.h"
#include "QVNXGateway/modem/modem_list.h"
#include "QVNXGateway/process/process_state.h"
#include "QVNXGateway/process/service_process.h"
#include "common/statistics/message_statistics.h"
#include "platform/base/strings.h"

namespace {

// The worker's phase and its reference to the dispatch lock.
MainWorkerState& State() { return Process().worker; }

void Trace(const std::string& text) { TraceEvent(kTraceService, text); }

// The objects as the logon made them; all present while the worker runs.
struct Objects {
  MessageStatistics* statistics = GetMessageStatistics();
  CallThread* dispatcher = GetCallThread();
  MessageList* messages = GetMessageList();
  ClaimCheckList* claims = GetClaimCheckList();
  MessageLog* log = GetMessageLog();
  CModemList* modems = GetModemList();
  ComFlowAdapter* comFlow = GetComFlowAdapter();
  qvnx::sync::CriticalSection* dispatchLock = GetDispatchLock();

  bool complete() const {
    return statistics && dispatcher && messages && claims && log && modems && comFlow && dispatchLock;
  }
};

void Wire(const Objects& o) {
  qvnx::sync::CriticalSectionLock pass(*o.dispatchLock);
  o.messages->SetMessageLog(o.log);
  o.dispatcher->SetMessageLog(o.log);
  o.dispatcher->SetMessageList(o.messages);
  o.dispatcher->SetModemList(o.modems);
  o.dispatcher->SetClaimCheckList(o.claims);
  if (IsExchangeMode()) {
    o.dispatcher->SetDailyExport(AutoExportDevices);
    if (const auto& wire = GetExchangeLink().wire) wire(*o.messages, *o.dispatcher);
  }
}

void FillLogSettings(LogSettings& s, const GatewayConfiguration& c) {
  s.Enable = c.Enable ? 1 : 0;
  s.Format = c.Format;
  s.Directory = c.Directory;
  s.Style = c.Style;
  s.NewFile = c.NewFile ? 1 : 0;
  s.Interval = c.Interval;
  s.LimitNumber = c.LimitNumber ? 1 : 0;
  s.MaximumNumber = c.MaximumNumber;
  s.LimitSize = c.LimitSize ? 1 : 0;
  s.MaximumSize = c.MaximumSize;
  s.ProgressLogging = c.ProgressLogging ? 1 : 0;
  s.ProgressLoggingDirectory = c.ProgressLoggingDirectory;
}

// Hands the dispatcher, the modem pool, the log and the statistics their settings. Under the
// dispatch lock, so that no pass sees the modem pool or the settings half filled.
void HandOverDispatchSettings(const Objects& o, const GatewayConfiguration& c) {
  qvnx::sync::CriticalSectionLock pass(*o.dispatchLock);
  o.dispatcher->SetMaxPages(c.MaxTextMessagesPerMessage);
  o.dispatcher->SetHeartbeatMinutes(static_cast<uint32_t>(c.HeartbeatInterval));
  o.dispatcher->SetDailyExportTime(c.AutoExportTime);
  AddConfiguredModems(c.PortList, c.InitStringList, *o.modems);
  Trace("4");
  o.dispatcher->SetRetryCounter(qvnx::base::AtoI32(c.RetryCounter));
  FillLogSettings(o.log->Settings(), c);
  Trace("4a");
  o.statistics->SetServer(c.ServerName);
  o.log->SetWorkFilePrefix(c.ServerName);
}

// Hands the message list its format and dialling settings; from then on the local server's classes may
// submit messages.
void HandOverMessageSettings(const Objects& o, const GatewayConfiguration& c) {
  {
    qvnx::sync::CriticalSectionLock pass(*o.dispatchLock);
    o.messages->SetFormatOptions(c.MessageFormat, c.SignatureSeparator, c.SendNdrOnFailure ? 1 : 0,
                                 c.BadTimeAutoResubmit ? 1 : 0);
    o.messages->SetDialingRules(c.DialingPrefix, c.AreaCode);
  }
  o.comFlow->SetDialingRules(c.DialingPrefix, c.AreaCode);
  SetComMessageFlow(o.comFlow);
}

// The stop seen: the shutdown flag is set under the dispatch lock, so an intake batch that takes the
// lock afterwards sees it.
void MarkShutdown(const Objects& o) {
  qvnx::sync::CriticalSectionLock pass(*o.dispatchLock);
  SetGatewayShutdown();
}

// The local server's listeners, opened once the objects exist and the flow is installed, so that no
// caller ever reaches a class of a half-made service. A failure (said in an event by the local server)
// stops the service: in standalone mode the classes are the only way messages come in.
bool OpenLocalServer() {
  HRESULT hr = OpenClassListeners();
  if (SUCCEEDED(hr)) return true;
  SetServiceExitCode(kExitInternalError, 0);
  SignalServiceStop();
  return false;
}

// Ends the reminder manager, then frees the objects in the service's order. First the local server's
// listeners close (every connection ends, calls in progress are waited for), and the classes let go of
// the flow; neither while holding the dispatch lock: a call waiting for it would never end.
void TearDown() {
  CloseClassListeners();
  ClearComMessageFlow();
  if (IsExchangeMode()) {
    if (const auto& destroy = GetExchangeLink().destroy_reminder_manager) destroy();
  }
  DestroyGatewayObjects();
  State().phase.store(MainWorkerPhase::kTornDown);
}

}  // namespace

void GWMain() {
  MainWorkerState& s = State();
  MainWorkerPhase expected = MainWorkerPhase::kNotBegun;
  if (!s.phase.compare_exchange_strong(expected, MainWorkerPhase::kRunning)) return;
  {
    std::lock_guard<std::mutex> g(s.reference_lock);
    s.lock_reference = DispatchLockReference();
  }
  Trace("1");
  const Objects o;
  if (!o.complete()) {
    // Only a logon that did not finish leaves this; the service cannot run without its objects.
    Trace("GWMain: the service's objects do not exist");
    SetServiceExitCode(kExitInternalError, 0);
    SignalServiceStop();
    TearDown();
    return;
  }
  const bool exchange = IsExchangeMode();
  Wire(o);

  Trace("2");
  LoadConfiguration(exchange);
  Trace("3");
  const GatewayConfiguration& c = Configuration();
  HandOverDispatchSettings(o, c);

  Trace("4b");
  if (exchange) {
    Trace("4ba");
    if (const auto& start = GetExchangeLink().start_reminders) start(c);
  }
  Trace("4c");
  HandOverMessageSettings(o, c);

  Trace("5");
  std::string addressType = c.AddressType;
  bool started = true;
  if (exchange) {
    const auto& startIntake = GetExchangeLink().start_intake;
    HRESULT hr = startIntake ? startIntake(addressType) : S_OK;
    if (FAILED(hr)) {
      Trace("GWMain: the new-mail handler did not start: " + qvnx::base::HexLower(static_cast<uint32_t>(hr)));
      SetServiceExitCode(kExitInternalError, 0);
      SignalServiceStop();
      started = false;
    }
  }
  if (started) started = OpenLocalServer();
  if (started) {
    Trace("6");
    ReportInfoEvent(kEventServiceStarted, GetGatewayMode().DisplayName);
  }

  uint32_t code = 0;
  // Without the events the wait gives E_FAIL at once with the stop code: the worker stops either way.
  (void)WaitForStop(qvnx::sync::kInfinite, &code);

  ReportInfoEvent(kEventServiceStopping, GetGatewayMode().DisplayName);
  CloseClassListeners();
  MarkShutdown(o);
  addressType.clear();
  Trace("14");
  TearDown();
  // Only now: until the teardown has stopped them, the dispatcher, its workers and the reminder
  // manager read the settings (an SMTP engine's, the texts of the reports written at the stop).
  FreeConfiguration();
}

HRESULT WaitForNewMailThreads() {
  HRESULT hr = S_OK;
  if (IsExchangeMode()) {
    if (const auto& wait = GetExchangeLink().wait_for_new_mail_threads) hr = wait();
  }
  MainWorkerState& s = State();
  if (s.phase.load() == MainWorkerPhase::kRunning) {
    // GWMain left early through a fault: finish its teardown so no dispatcher outlives the service.
    Trace("WaitForNewMailThreads: finishing the teardown of GWMain");
    TearDown();
  }
  std::lock_guard<std::mutex> g(s.reference_lock);
  s.lock_reference.reset();
  return hr;
}

bool TakeObjectsFromMainWorker() {
  MainWorkerPhase expected = MainWorkerPhase::kNotBegun;
  return State().phase.compare_exchange_strong(expected, MainWorkerPhase::kTakenByLogoff);
}
