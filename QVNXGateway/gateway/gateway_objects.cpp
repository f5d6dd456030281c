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
#include "QVNXGateway/log/message_log.h"
#include "QVNXGateway/modem/modem_list.h"
#include "common/statistics/message_statistics.h"

namespace {

// Owners; written on the service thread (creation) and the main worker (teardown) only, one after the
// other, never at once. Readers use the atomic mirrors.
struct Owned {
  std::shared_ptr<qvnx::sync::CriticalSection> dispatchLock;
  std::unique_ptr<MessageStatistics> statistics;
  std::unique_ptr<CallThread> callThread;
  std::unique_ptr<MessageList> messageList;
  std::unique_ptr<ClaimCheckList> claimCheckList;
  std::unique_ptr<MessageLog> messageLog;
  std::unique_ptr<CModemList> modemList;
  std::unique_ptr<ComFlowAdapter> comFlow;
};

// Guards g_owned for the moment of a hand-over only; objects are destroyed outside it, so a logoff never
// waits for a teardown that hangs.
std::mutex g_ownersLock;
Owned g_owned;

std::atomic<qvnx::sync::CriticalSection*> g_dispatchLock{nullptr};
std::atomic<MessageStatistics*> g_statistics{nullptr};
std::atomic<CallThread*> g_callThread{nullptr};
std::atomic<MessageList*> g_messageList{nullptr};
std::atomic<ClaimCheckList*> g_claimCheckList{nullptr};
std::atomic<MessageLog*> g_messageLog{nullptr};
std::atomic<CModemList*> g_modemList{nullptr};
std::atomic<ComFlowAdapter*> g_comFlow{nullptr};
std::atomic<bool> g_shutdown{false};

void Trace(const std::string& text) { TraceEvent(kTraceService, text); }

// Takes the object out of its owner and clears its mirror first, so no new reader finds it while it goes.
template <typename T>
void Destroy(std::unique_ptr<T>& owner, std::atomic<T*>& mirror) {
  mirror.store(nullptr);
  owner.reset();
}

void Publish(const Owned& o) {
  g_statistics.store(o.statistics.get());
  g_callThread.store(o.callThread.get());
  g_messageList.store(o.messageList.get());
  g_claimCheckList.store(o.claimCheckList.get());
  g_messageLog.store(o.messageLog.get());
  g_modemList.store(o.modemList.get());
  g_comFlow.store(o.comFlow.get());
  g_dispatchLock.store(o.dispatchLock.get());
}

void DestroyInOrder(Owned& o) {
  Destroy(o.comFlow, g_comFlow);
  Destroy(o.callThread, g_callThread);
  Destroy(o.messageList, g_messageList);
  Destroy(o.claimCheckList, g_claimCheckList);
  Destroy(o.messageLog, g_messageLog);
  Destroy(o.modemList, g_modemList);
  Destroy(o.statistics, g_statistics);
}

}  // namespace

qvnx::sync::CriticalSection* GetDispatchLock() { return g_dispatchLock.load(); }
MessageStatistics* GetMessageStatistics() { return g_statistics.load(); }
CallThread* GetCallThread() { return g_callThread.load(); }
MessageList* GetMessageList() { return g_messageList.load(); }
ClaimCheckList* GetClaimCheckList() { return g_claimCheckList.load(); }
MessageLog* GetMessageLog() { return g_messageLog.load(); }
CModemList* GetModemList() { return g_modemList.load(); }
ComFlowAdapter* GetComFlowAdapter() { return g_comFlow.load(); }
bool IsGatewayShutdown() { return g_shutdown.load(); }
void SetGatewayShutdown() { g_shutdown.store(true); }

HRESULT CreateGatewayObjects(const GatewayMode& mode, const std::string& serverName) {
  std::lock_guard<std::mutex> g(g_ownersLock);
  if (g_owned.statistics || g_owned.dispatchLock) return E_UNEXPECTED;
  Owned o;
  try {
    o.dispatchLock = std::make_shared<qvnx::sync::CriticalSection>();
    o.statistics = std::make_unique<MessageStatistics>(serverName);
    o.callThread = std::make_unique<CallThread>(o.statistics.get(), *o.dispatchLock);
    o.messageList = std::make_unique<MessageList>(o.statistics.get(), o.callThread.get());
    o.claimCheckList = std::make_unique<ClaimCheckList>();
    o.messageLog = std::make_unique<MessageLog>(mode.LogNamePrefix);
    o.modemList = std::make_unique<CModemList>();
    ComFlowObjects flow;
    flow.DispatchLock = o.dispatchLock.get();
    flow.Messages = o.messageList.get();
    flow.Calls = o.callThread.get();
    flow.Log = o.messageLog.get();
    if (mode.ExchangeMode) {
      flow.StartScanAD = [] {
        if (const auto& scan = GetExchangeLink().start_reminder_scan) scan();
      };
    }
    o.comFlow = std::make_unique<ComFlowAdapter>(std::move(flow));
  } catch (const std::bad_alloc&) {
    Trace("CreateGatewayObjects: out of memory");
    DestroyInOrder(o);
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    Trace(std::string("CreateGatewayObjects: ") + e.what());
    DestroyInOrder(o);
    return E_FAIL;
  }
  g_shutdown.store(false);
  g_owned = std::move(o);
  Publish(g_owned);
  return S_OK;
}

void DestroyGatewayObjects() {
  Owned leaving;
  {
    std::lock_guard<std::mutex> g(g_ownersLock);
    leaving.statistics = std::move(g_owned.statistics);
    leaving.callThread = std::move(g_owned.callThread);
    leaving.messageList = std::move(g_owned.messageList);
    leaving.claimCheckList = std::move(g_owned.claimCheckList);
    leaving.messageLog = std::move(g_owned.messageLog);
    leaving.modemList = std::move(g_owned.modemList);
    leaving.comFlow = std::move(g_owned.comFlow);
  }
  DestroyInOrder(leaving);
}

std::shared_ptr<qvnx::sync::CriticalSection> DispatchLockReference() {
  std::lock_guard<std::mutex> g(g_ownersLock);
  return g_owned.dispatchLock;
}

void ReleaseDispatchLock() {
  std::lock_guard<std::mutex> g(g_ownersLock);
  g_dispatchLock.store(nullptr);
  g_owned.dispatchLock.reset();
}

void ResetGatewayObjectsForTest() { g_shutdown.store(false); }
