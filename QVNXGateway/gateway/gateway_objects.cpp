/*
 * Creates, publishes and destroys the service's shared objects. Shared pointers in a locked owners
 * record keep them alive, while atomic raw-pointer mirrors let the accessors read without that
 * lock. Creation builds a private set and publishes it only when complete, so a failure exposes no
 * half-made set. Destruction moves the owners out under the lock and then ends them in a fixed
 * order. The dispatch lock takes its own path and outlasts the rest.
 */
#include "QVNXGateway/gateway/gateway_objects.h"

#include <atomic>
#include <mutex>
#include <new>
#include <string>

#include "QVNXGateway/com/com_flow_adapter.h"
#include "QVNXGateway/dispatch/call_thread.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/flow/claim_check_list.h"
#include "QVNXGateway/flow/message_list.h"
#include "QVNXGateway/gateway/exchange_link.h"
#include "QVNXGateway/gateway/gateway_mode.h"
#include "QVNXGateway/gateway/stop_notices.h"
#include "QVNXGateway/log/message_log.h"
#include "QVNXGateway/modem/modem_list.h"
#include "QVNXGateway/process/process_state.h"
#include "common/statistics/message_statistics.h"

namespace {

// The owners are written on the service thread (creation) and the main worker (teardown) only, one after
// the other, never at once. Readers use the atomic mirrors. The owners' lock guards them for the moment of
// a hand-over only; objects are destroyed outside it, so a logoff never waits for a teardown that hangs.
GatewayObjectsState& State() { return Process().objects; }

void Trace(const std::string& text) { TraceEvent(kTraceService, text); }

// Takes the object out of its owner and clears its mirror first, so no new reader finds it while it goes.
template <typename T>
void Destroy(std::shared_ptr<T>& owner, std::atomic<T*>& mirror) {
  mirror.store(nullptr);
  owner.reset();
}

// The mirrors are set one after another, not in one step, so a reader running meanwhile can get
// some objects and nullptr for others.
void Publish(const GatewayObjectOwners& o) {
  GatewayObjectsState& s = State();
  s.statistics.store(o.statistics.get());
  s.call_thread.store(o.call_thread.get());
  s.message_list.store(o.message_list.get());
  s.claim_check_list.store(o.claim_check_list.get());
  s.message_log.store(o.message_log.get());
  s.modem_list.store(o.modem_list.get());
  s.com_flow.store(o.com_flow.get());
  s.dispatch_lock.store(o.dispatch_lock.get());
}

void DestroyInOrder(GatewayObjectOwners& o) {
  GatewayObjectsState& s = State();
  Destroy(o.com_flow, s.com_flow);
  // The CallThread must end while the message list, claim-check list, log, modem pool and
  // statistics still exist, since it was given pointers to them.
  Destroy(o.call_thread, s.call_thread);
  Destroy(o.message_list, s.message_list);
  // Nothing answers a claim or counts a recipient any more: what would go with the objects is said or
  // saved now.
  if (o.claim_check_list) ReportOpenClaims(*o.claim_check_list);
  Destroy(o.claim_check_list, s.claim_check_list);
  Destroy(o.message_log, s.message_log);
  Destroy(o.modem_list, s.modem_list);
  // Saved only after the CallThread and the message list, which were built with this pointer, are
  // gone, so they can no longer change the figures.
  if (o.statistics) SaveStatisticsAtStop(*o.statistics);
  Destroy(o.statistics, s.statistics);
}

}  // namespace

qvnx::sync::CriticalSection* GetDispatchLock() { return State().dispatch_lock.load(); }
MessageStatistics* GetMessageStatistics() { return State().statistics.load(); }
CallThread* GetCallThread() { return State().call_thread.load(); }
MessageList* GetMessageList() { return State().message_list.load(); }
ClaimCheckList* GetClaimCheckList() { return State().claim_check_list.load(); }
MessageLog* GetMessageLog() { return State().message_log.load(); }
CModemList* GetModemList() { return State().modem_list.load(); }
ComFlowAdapter* GetComFlowAdapter() { return State().com_flow.load(); }
bool IsGatewayShutdown() { return State().shutdown.load(); }
void SetGatewayShutdown() { State().shutdown.store(true); }

HRESULT CreateGatewayObjects(const GatewayMode& mode, const std::string& serverName) {
  GatewayObjectsState& s = State();
  std::lock_guard<std::mutex> g(s.owners_lock);
  // The lock is tested too: between DestroyGatewayObjects and ReleaseDispatchLock the statistics
  // are gone but the old lock remains, and a new set is refused until it is dropped.
  if (s.owners.statistics || s.owners.dispatch_lock) return E_UNEXPECTED;
  GatewayObjectOwners o;
  try {
    o.dispatch_lock = std::make_shared<qvnx::sync::CriticalSection>();
    o.statistics = std::make_shared<MessageStatistics>(serverName);
    o.call_thread = std::make_shared<CallThread>(o.statistics.get(), *o.dispatch_lock);
    o.message_list = std::make_shared<MessageList>(o.statistics.get(), o.call_thread.get());
    o.claim_check_list = std::make_shared<ClaimCheckList>();
    o.message_log = std::make_shared<MessageLog>(mode.LogNamePrefix);
    o.modem_list = std::make_shared<CModemList>();
    ComFlowObjects flow;
    flow.DispatchLock = o.dispatch_lock.get();
    flow.Messages = o.message_list.get();
    flow.Calls = o.call_thread.get();
    flow.Log = o.message_log.get();
    if (mode.ExchangeMode) {
      flow.StartScanAD = [] {
        if (const auto& scan = GetExchangeLink().start_reminder_scan) scan();
      };
    }
    o.com_flow = std::make_shared<ComFlowAdapter>(std::move(flow));
  } catch (const std::bad_alloc&) {
    // This handler has to come before the next one: std::bad_alloc derives from std::exception and
    // would otherwise be returned as E_FAIL.
    Trace("CreateGatewayObjects: out of memory");
    // Works on a part-made set: resetting an empty owner is harmless, and the claims and
    // statistics steps are skipped when their object is missing. The dispatch lock goes last, when
    // `o` leaves scope.
    DestroyInOrder(o);
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    Trace(std::string("CreateGatewayObjects: ") + e.what());
    DestroyInOrder(o);
    return E_FAIL;
  }
  s.shutdown.store(false);
  s.owners = std::move(o);
  Publish(s.owners);
  return S_OK;
}

void DestroyGatewayObjects() {
  GatewayObjectsState& s = State();
  GatewayObjectOwners leaving;
  {
    std::lock_guard<std::mutex> g(s.owners_lock);
    // Moving out leaves each owner empty, so a second call finds nothing to destroy. The dispatch
    // lock is deliberately not among them.
    leaving.statistics = std::move(s.owners.statistics);
    leaving.call_thread = std::move(s.owners.call_thread);
    leaving.message_list = std::move(s.owners.message_list);
    leaving.claim_check_list = std::move(s.owners.claim_check_list);
    leaving.message_log = std::move(s.owners.message_log);
    leaving.modem_list = std::move(s.owners.modem_list);
    leaving.com_flow = std::move(s.owners.com_flow);
  }
  DestroyInOrder(leaving);
}

std::shared_ptr<qvnx::sync::CriticalSection> DispatchLockReference() {
  GatewayObjectsState& s = State();
  std::lock_guard<std::mutex> g(s.owners_lock);
  return s.owners.dispatch_lock;
}

void ReleaseDispatchLock() {
  GatewayObjectsState& s = State();
  std::lock_guard<std::mutex> g(s.owners_lock);
  // While the worker holds its reference, the count falls here from two to one and the lock lives
  // on; without that reference it falls to zero and the lock is freed.
  s.dispatch_lock.store(nullptr);
  s.owners.dispatch_lock.reset();
}
