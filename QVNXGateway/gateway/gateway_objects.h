#pragma once
// The connector service's long-lived objects, one each: the process-wide dispatch lock, the message
// statistics, the call dispatcher (CallThread), the message list, the claim-check list, the message log
// and the modem pool. The connector logon creates them (HrGWLogon); the main worker wires them, hands
// them their settings and destroys them at the stop (GWMain); the logoff drops the dispatch lock
// (HrGWLogoff).
//
// The rest of the service reaches them through the accessors below, from any thread. Each gives nullptr
// before the logon created the object and after the teardown destroyed it; a caller that runs while the
// service runs (a worker, an intake batch, a reminder thread) may keep the pointer for the length of its
// work, since the teardown ends those threads before it destroys what they use. The shutdown flag is set
// once, by the main worker when it sees the stop. The objects and the flag live in the process-wide
// state (section `objects` of process/process_state.h, with its contract).

#include <memory>

#include "platform/base/hresult.h"
#include "platform/sync/critical_section.h"

class CallThread;
class ClaimCheckList;
class CModemList;
class ComFlowAdapter;
class MessageList;
class MessageLog;
class MessageStatistics;
struct GatewayMode;

// ---- accessors of the process-wide objects ----
qvnx::sync::CriticalSection* GetDispatchLock();
MessageStatistics* GetMessageStatistics();
CallThread* GetCallThread();
MessageList* GetMessageList();
ClaimCheckList* GetClaimCheckList();
MessageLog* GetMessageLog();
CModemList* GetModemList();
// The adapter through which the local server's classes reach the flow (installed by the main worker).
ComFlowAdapter* GetComFlowAdapter();
// Set once the main worker saw the stop: the intake drops further batches.
bool IsGatewayShutdown();

// ---- life of the objects (connector logon, main worker, logoff) ----

// Creates the dispatch lock and then, in this order, the statistics (named by `serverName`, the
// HomeDSA value), the CallThread (its dispatch thread starts at once), the message list (given the
// statistics and the CallThread), the claim-check list, the message log (with the mode's log name
// prefix), the modem pool and the flow adapter (not yet installed). S_OK, or E_OUTOFMEMORY / E_FAIL
// when one cannot be made: then nothing of them is left. E_UNEXPECTED when they exist already.
[[nodiscard]] HRESULT CreateGatewayObjects(const GatewayMode& mode, const std::string& serverName);

// Destroys the objects in the service's order: the CallThread (dispatch thread and workers end), the
// message list, the claim-check list (its open claims named in an event first), the message log, the
// modem pool, the statistics (saved once more first; see stop_notices.h). The flow
// adapter must have been removed from the local server's classes (ClearComMessageFlow) first. The
// dispatch lock stays (see ReleaseDispatchLock). Nothing happens when there are no objects.
void DestroyGatewayObjects();

// The dispatch lock is shared between the logoff and the main worker, so that it is freed only when
// both are done with it: the worker takes a reference for its whole run (the teardown and the wait for
// the new-mail threads included); ReleaseDispatchLock drops the process-wide one (GetDispatchLock then
// gives nullptr), and the lock goes with the last reference.
std::shared_ptr<qvnx::sync::CriticalSection> DispatchLockReference();
void ReleaseDispatchLock();

void SetGatewayShutdown();
