// The dispatch thread and its pass: once a second, under the dispatch lock, it starts what is due; between
// two passes it waits on its stop event, so a stop ends the wait at once.

#include <set>
#include <string>

#include "QVNXGateway/dispatch/call_thread.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/flow/claim_check_list.h"
#include "QVNXGateway/flow/message_list.h"
#include "QVNXGateway/modem/modem_events.h"
#include "QVNXGateway/modem/modem_list.h"
#include "QVNXGateway/process/service_process.h"
#include "common/config/product_names.h"
#include "common/statistics/message_statistics.h"
#include "platform/sync/clock.h"

namespace {

constexpr uint32_t kPassSleepMs = 1000;

void TraceDispatcher(const std::string& text) { TraceEvent(kTraceDispatcher, text); }

// The product name the service's start event shows, by the mode the event source tells.
const char* ProductDisplayName() {
  return GetEventSourceName() == product::kStandaloneServiceName ? product::kStandaloneDisplayName
                                                                 : product::kExchangeDisplayName;
}

bool FallbackLeft(const CallRecord& call) {
  return call.ChainIndex >= 0 && static_cast<size_t>(call.ChainIndex) + 1 < call.Chain.size();
}

}  // namespace

ModemCall CallThread::ModemCallOf(const CallRecord& call) {
  ModemCall m;
  m.Address = call.Address;
  m.Baud = call.Baud;
  m.DataBits = call.DataBits;
  m.Parity = call.Parity;
  m.StopBits = call.StopBits;
  return m;
}

bool CallThread::ServiceStopping() {
  const qvnx::sync::Event* stop = GetStopEvent();
  return stop != nullptr && stop->IsSet();
}

void CallThread::DispatchThread() {
  m_heartbeatBase = qvnx::sync::Now();
  // The passes keep to a one-second beat: a pass that waited for the dispatch lock (a worker's completion
  // step, an intake batch) does not push the later ones back. One that overran its second is followed
  // after a full second.
  uint64_t due = qvnx::sync::GetClock().MonotonicMs();
  do {
    DispatchPass();
    const uint64_t now = qvnx::sync::GetClock().MonotonicMs();
    due = due + kPassSleepMs > now ? due + kPassSleepMs : now + kPassSleepMs;
    m_stop.Wait(static_cast<uint32_t>(due - now));
    HeartbeatStep();
  } while (!m_stop.IsSet());
  if (CModemList* modems = m_modems.load()) {
    while (modems->AnyPortOpen()) qvnx::sync::SleepMs(kPassSleepMs);
  }
  while (m_daily.Running()) qvnx::sync::SleepMs(kPassSleepMs);
  m_dispatchRunning.store(false);
}

void CallThread::DispatchPass() {
  qvnx::sync::CriticalSectionLock lock(m_dispatchLock);
  m_workers.Reap(false);
  const time_t now = qvnx::sync::Now();
  m_daily.StartIfDue(now, m_workers);
  MessageList* messages = m_messages.load();
  ClaimCheckList* claims = m_claims.load();
  if (messages != nullptr) messages->ResubmitHeldMessages();
  if (claims != nullptr) claims->PurgeClaims();
  StartSocketCall(GetNextSNPPCall(), EngineProtocol::kSnpp);
  StartSocketCall(GetNextWCTPCall(), EngineProtocol::kWctp);
  if (m_smpp.KitUp()) {
    StartSmppCall();
  } else {
    FailOverSmppCallsWithoutKit();
  }
  StartSocketCall(GetNextSMTPCall(), EngineProtocol::kSmtp);
  if (m_modems.load() != nullptr) StartModemCall();
  if (claims != nullptr) {
    StartClaimThread(claims->GetNextSNPPProvider(), EngineProtocol::kSnpp);
    StartClaimThread(claims->GetNextWCTPProvider(), EngineProtocol::kWctp);
  }
  CountIdleIfEmpty(qvnx::sync::Now());
}

void CallThread::HeartbeatStep() {
  const uint32_t interval = m_heartbeatMinutes.load();
  if (interval == 0) return;
  const time_t now = qvnx::sync::Now();
  if ((now - m_heartbeatBase) / 60 >= static_cast<time_t>(interval)) {
    m_heartbeatBase = now;
    ReportInfoEvent(kEventServiceRunning, ProductDisplayName());
  }
}

void CallThread::StartSocketCall(CallRecord* call, EngineProtocol protocol) {
  if (call == nullptr) return;
  call->Taken.store(1);
  if (!m_workers.Start([this, call, protocol] { SocketCallThread(call, protocol, nullptr); })) {
    call->Taken.store(0);  // tried again in a later pass
    return;
  }
  BusyStart(qvnx::sync::Now());
}

void CallThread::StartSmppCall() {
  CallRecord* call = GetNextSMPPCall();
  if (call == nullptr) return;
  const std::string entry = call->CurrentEntry();
  SmppEngineSlot* slot = FindSMPPEngine(entry);
  if (slot != nullptr && slot->Busy.load() != 0) return;
  if (slot == nullptr) {
    // Marked as being built before any worker builds it, so no second engine can start for the entry.
    auto added = std::make_unique<SmppEngineSlot>();
    added->AccessEntry = entry;
    slot = added.get();
    m_smpp.Add(std::move(added));
  }
  slot->Busy.store(1);
  call->Taken.store(1);
  if (!m_workers.Start([this, call, slot] { SocketCallThread(call, EngineProtocol::kSmpp, slot); })) {
    call->Taken.store(0);
    slot->Busy.store(0);
    return;
  }
  BusyStart(qvnx::sync::Now());
}

void CallThread::FailOverSmppCallsWithoutKit() {
  // Without the kit no SMPP call can ever go out: each moves to its next entry, or its pages fail.
  while (CallRecord* call = GetNextSMPPCall()) {
    if (FallbackLeft(*call)) {
      MoveToNextEntry(*call);
    } else {
      FailPendingPages(*call);
      CompleteAndDeleteCall(call);
    }
  }
}

void CallThread::StartModemCall() {
  // Once the service stops no call seizes a port or dials: the calls wait for the teardown, which
  // finishes their messages.
  if (ServiceStopping()) return;
  // A call that gets no port is set aside for the rest of this step (marked taken, freed again at its
  // end), so that the calls behind it are still looked at; calls for a port (or any modem) that was
  // just refused are set aside without asking the pool again.
  std::vector<CallRecord*> setAside;
  std::set<std::string> refusedPorts;
  bool refusedNumber = false;
  while (CallRecord* call = GetNextModemCall()) {
    const bool direct = IsDirectNumber(call->Address);
    const bool alreadyRefused = direct ? refusedPorts.count(call->Address) != 0 : refusedNumber;
    const ModemOutcome outcome = alreadyRefused ? ModemOutcome::kRefused : TryModemCall(*call);
    if (outcome == ModemOutcome::kStarted) break;
    if (outcome != ModemOutcome::kRefused) continue;  // moved to its next entry, or ended
    if (direct) {
      refusedPorts.insert(call->Address);
    } else {
      refusedNumber = true;
    }
    call->Taken.store(1);
    setAside.push_back(call);
  }
  for (CallRecord* call : setAside) call->Taken.store(0);
}

CallThread::ModemOutcome CallThread::TryModemCall(CallRecord& call) {
  CModemList* modems = m_modems.load();
  ModemCall wanted = ModemCallOf(call);
  if (!modems->PortExists(&wanted)) {
    if (FallbackLeft(call)) {
      MoveToNextEntry(call);
      return ModemOutcome::kMoved;
    }
    // No port will ever serve it: its pages fail instead of waiting for ever.
    ReportErrorEvent(kEventModemNoPort, call.Address.c_str());
    FailPendingPages(call);
    CompleteAndDeleteCall(&call);
    return ModemOutcome::kEnded;
  }
  // Only lent here: the call's own thread opens and initialises the port, which for a modem that does
  // not answer takes minutes the pass (and everything that waits for the dispatch lock) must not wait.
  int allFailed = 0;
  ModemEntry* port = modems->LendAModemPort(&wanted, &allFailed);
  if (port == nullptr) {
    if (allFailed && FallbackLeft(call)) {
      MoveToNextEntry(call);
      return ModemOutcome::kMoved;
    }
    return ModemOutcome::kRefused;
  }
  call.LendModem(port);
  TraceDispatcher("assigning modem");
  qvnx::sync::Thread* started = nullptr;
  CallRecord* taken = &call;
  if (!m_workers.Start([this, taken] { TAPCallThread(taken); }, &started)) {
    modems->GiveBack(port, false);
    call.Taken.store(0);
    return ModemOutcome::kRefused;
  }
  port->WorkerThread = started;
  TraceDispatcher("thread started");
  BusyStart(qvnx::sync::Now());
  TraceDispatcher("idle adjusted");
  return ModemOutcome::kStarted;
}

void CallThread::StartClaimThread(ClaimProvider* provider, EngineProtocol protocol) {
  if (provider == nullptr) return;
  provider->Busy.store(1);
  std::vector<std::shared_ptr<ClaimCheck>> claims;
  m_claims.load()->CopyClaims(provider, claims);
  if (!m_workers.Start([this, provider, protocol, claims = std::move(claims)]() mutable {
        ClaimThread(provider, protocol, std::move(claims));
      })) {
    provider->Busy.store(0);
  }
}

void CallThread::BusyStart(time_t now) {
  if (!m_idle) return;
  m_idle = false;
  m_busyStart = now;
  if (m_statistics != nullptr) m_statistics->AddIdleSeconds(static_cast<int32_t>(now - m_idleStart));
}

void CallThread::CountIdleIfEmpty(time_t now) {
  bool any = false;
  if (!VisitCalls([&](const CallRecord&) { any = true; }) || any) return;
  WriteBackCounters();
  if (m_idle) return;
  m_idle = true;
  m_idleStart = now;
  if (m_statistics != nullptr) m_statistics->AddBusySeconds(static_cast<int32_t>(now - m_busyStart));
}
