#pragma once
// CallThread: the service's one call dispatcher. It is the call list (CallList, which it extends) plus
// the machinery that works the list off: a dispatch thread that runs one pass a second under the
// process-wide dispatch lock (dispatch_pass.cpp), the call workers that deliver one call each through
// the engine of its current access entry (call_workers.cpp) and the claim-check threads that ask
// providers about two-way pages (claim_threads.cpp), all counted in WorkerThreads (worker_threads.h);
// the daily device export (DailyExport, daily_export.h); and the SMSC kit with the SMPP engines, one per
// SMPP access entry (SmppEngines, smpp_engines.h: the kit is up from construction to destruction).
//
// Life: the connector logon constructs it (the dispatch thread starts at once and skips what is not set
// yet); the main worker hands it its collaborators and settings with the setters, in any order, while the
// dispatch thread runs; destroying it stops the dispatch thread (which first waits for open modem ports
// and the daily export), waits for every worker and claim-check thread, destroys the SMPP engines and
// releases the kit. Collaborators must outlive it.
//
// Locks: the dispatch lock (not owned) comes first, then the busy flags of the call list, the message
// list, the claim-check list and the message log. Each pass holds it; each worker holds it only for its
// completion step (a TAP or DTMF worker also while it moves on to another port). A pass only lends a
// modem port: the worker opens and initialises it outside the lock. A taken call (CallRecord.Taken)
// belongs to its worker.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "QVNXGateway/dispatch/daily_export.h"
#include "QVNXGateway/dispatch/engine_factory.h"
#include "QVNXGateway/dispatch/smpp_engines.h"
#include "QVNXGateway/dispatch/worker_threads.h"
#include "QVNXGateway/engine/page_engine.h"
#include "QVNXGateway/flow/call_list.h"
#include "QVNXGateway/flow/message_list.h"
#include "platform/sync/critical_section.h"
#include "platform/sync/event.h"
#include "platform/sync/thread.h"

class CModemList;
class ClaimCheckList;
class MessageLog;
class MessageStatistics;
struct ClaimCheck;
struct ClaimProvider;
struct ModemCall;
struct ModemEntry;

class CallThread : public CallList {
 public:
  static constexpr int32_t kDefaultRetryCount = 5;

  struct Options {
    std::filesystem::path IdFile;  // MessageID.dat; empty: the program directory's
    std::string KitConfigFile;     // empty: the program directory's "SMPP.cfg"
    bool StartDispatcher = true;   // tests drive the passes themselves with false
  };

  // Initialises the SMSC kit (event 4003 when it cannot), then starts the dispatch thread.
  // `statistics` and `dispatchLock` are not owned; `statistics` may be null.
  CallThread(MessageStatistics* statistics, qvnx::sync::CriticalSection& dispatchLock);
  CallThread(MessageStatistics* statistics, qvnx::sync::CriticalSection& dispatchLock, Options options);
  ~CallThread() override;

  // ---- settings and collaborators (not owned; any thread, any time) ----
  void SetMessageLog(MessageLog* log);
  void SetMessageList(MessageList* messages) { m_messages.store(messages); }
  void SetModemList(CModemList* modems) { m_modems.store(modems); }
  void SetClaimCheckList(ClaimCheckList* claims) { m_claims.store(claims); }
  void SetRetryCounter(int32_t retries) { m_retryCount.store(retries); }
  void SetMaxPages(int32_t maxPages);
  void SetHeartbeatMinutes(uint32_t minutes) { m_heartbeatMinutes.store(minutes); }
  // The next daily export: the time of day of `t` (local time) today, or tomorrow when that has passed;
  // 0 leaves the export as it is.
  void SetDailyExportTime(time_t t) { m_daily.SetTime(t); }
  // The daily device export (AutoExportDevices); none: the due export only passes.
  void SetDailyExport(std::function<void()> exportDevices) { m_daily.SetExport(std::move(exportDevices)); }
  // Receipt and reply mails (MailSubmitter, page_engine.h) of the claim-check threads and of the engines
  // that take receipts themselves (SMPP); none: they are traced only.
  void SetMailSubmitter(MailSubmitter submit);

  // ---- the dispatch thread ----
  // Starts the dispatch thread when it does not run.
  void Start();
  // Ends the dispatch thread after its current pass (its wait for the next pass ends at once) and joins it.
  void StopDispatcher();
  bool IsDispatcherRunning() const { return m_dispatchRunning.load(); }

  // The SMPP engine slot of that entry text, or nullptr. Dispatch lock held by the caller.
  SmppEngineSlot* FindSMPPEngine(const std::string& accessEntry) { return m_smpp.Find(accessEntry); }
  // Destroys every SMPP engine (their link threads and connections end with them).
  void DeleteAllSMPPConnections();

  // The PIN of protocol field `n` (1 TAP/DTMF, 2 SNPP, 3 WCTP, 4 SMPP, 5 SMTP) of a PinList.
  static std::string PickPin(const std::string& pinList, int n);

  // ---- observation and test drive ----
  // One dispatcher pass over the call list and the held messages; takes the dispatch lock.
  void DispatchPass();
  // The heartbeat step (outside the lock).
  void HeartbeatStep();
  // Running call workers, claim-check threads and the daily export.
  int32_t WorkerCount() const { return m_workers.Count(); }
  time_t NextDailyExport() const { return m_daily.Next(); }
  bool KitUp() const { return m_smpp.KitUp(); }
  int32_t RetryCount() const { return m_retryCount.load(); }
  int32_t MaxPagesSetting() const { return m_maxPages.load(); }
  // Joins every worker thread that has ended; with `all`, waits for the running ones too.
  void ReapThreads(bool all) { m_workers.Reap(all); }

 private:
  // dispatch_pass.cpp
  void DispatchThread();
  void StartSocketCall(CallRecord* call, EngineProtocol protocol);
  void StartSmppCall();
  void FailOverSmppCallsWithoutKit();
  enum class ModemOutcome { kStarted, kRefused, kMoved, kEnded };
  void StartModemCall();
  // Starts the call on a lent port, or says why not: refused (no port now: it stays), moved to its
  // next entry, or ended (its port can never exist; the call is deleted).
  ModemOutcome TryModemCall(CallRecord& call);
  static ModemCall ModemCallOf(const CallRecord& call);
  // True once the service's stop event is set.
  static bool ServiceStopping();
  void StartClaimThread(ClaimProvider* provider, EngineProtocol protocol);
  void BusyStart(time_t now);
  void CountIdleIfEmpty(time_t now);

  // call_workers.cpp
  void SocketCallThread(CallRecord* call, EngineProtocol protocol, SmppEngineSlot* slot);
  void TAPCallThread(CallRecord* call);
  // The TAP or DTMF worker's first step, outside the dispatch lock: opens and initialises the port lent
  // to the call in the pass, and when it fails the next free one (lent under the lock, the call's taken
  // field and the port's worker thread following). The open port, or nullptr with `allFailed` as the
  // pool tells; the call then stays taken, without a port, for LeaveModemCall.
  ModemEntry* OpenPortForCall(CallRecord& call, int& allFailed);
  // The end of a TAP or DTMF call that dials nothing: it got no port, or its port (`openPort`, closed
  // here) opened as the service stops. With no port able to serve it (`allFailed`) and another entry
  // left it moves on to that entry; otherwise it waits, free, at the tail of the queue for a later
  // pass. Takes the dispatch lock.
  void LeaveModemCall(CallRecord& call, ModemEntry* openPort, bool allFailed);
  PageEngine* SmppEngineFor(SmppEngineSlot& slot, const std::string& entry);
  // The call's unfinished pages (a recipient, status neither 0 nor -4) back to -2; whether there was
  // one. `trace` writes "found an incomplete page" for each.
  static bool RequeueUnfinishedPages(CallRecord& call, bool trace);
  // The call onto its next entry, at the tail of the queue: it waits behind the calls queued since, so a
  // device whose entries keep failing does not hold up the other calls of the protocol.
  void QueueForNextEntry(CallRecord& call);
  // Both: the unfinished pages back to -2 and the call onto its next entry.
  void MoveToNextEntry(CallRecord& call);
  // Every page with a recipient still at -2 becomes -1 (nothing can send it any more).
  static void FailPendingPages(CallRecord& call);
  // Completes the call's messages that are finished and deletes the call. Dispatch lock held. With
  // `later`, the reports of the completed messages are left to it (MessageList::DeleteMessages), for the
  // worker to write once it has let go of the lock.
  void CompleteAndDeleteCall(CallRecord* call, MessageList::Finished* later = nullptr);
  // The end of a worker's call: with pages `requeued` for the next entry the call goes back to the tail
  // of the queue, free for a worker; otherwise CompleteAndDeleteCall. Dispatch lock held.
  void RequeueOrComplete(CallRecord* call, bool requeued, MessageList::Finished* later = nullptr);

  // claim_threads.cpp
  void ClaimThread(ClaimProvider* provider, EngineProtocol protocol,
                   std::vector<std::shared_ptr<ClaimCheck>> claims);
  void SubmitMail(const std::string& fromName, const std::string& fromAddress, const std::string& toAddress,
                  const std::string& subject, const std::string& body);

  qvnx::sync::CriticalSection& m_dispatchLock;
  std::unique_ptr<qvnx::sync::Thread> m_dispatchThread;
  std::atomic<bool> m_dispatchRunning{false};
  qvnx::sync::Event m_stop{qvnx::sync::ResetMode::kManual};  // set: the dispatch thread ends
  std::atomic<int32_t> m_retryCount{kDefaultRetryCount};
  std::atomic<int32_t> m_maxPages{kDefaultMaxPages};
  std::atomic<MessageList*> m_messages{nullptr};
  std::atomic<ClaimCheckList*> m_claims{nullptr};
  std::atomic<CModemList*> m_modems{nullptr};
  MessageStatistics* m_statistics;
  std::atomic<MessageLog*> m_log{nullptr};
  std::atomic<uint32_t> m_heartbeatMinutes{0};
  DailyExport m_daily;
  SmppEngines m_smpp;

  std::mutex m_mailMutex;
  MailSubmitter m_mailSubmitter;  // guarded by m_mailMutex

  // Destroyed before the parts above, so every thread is joined before they go.
  WorkerThreads m_workers;

  // State of the dispatch thread (its passes only).
  time_t m_heartbeatBase = 0;
  bool m_idle = true;
  time_t m_idleStart = 0;
  time_t m_busyStart = 0;
};
