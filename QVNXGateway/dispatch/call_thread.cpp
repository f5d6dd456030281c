/*
 * Builds and takes down the call dispatcher and passes on its settings. The constructor completes
 * the object before the dispatch thread may start; the destructor stops that thread first, then
 * ends the workers, the SMPP engines and the kit. Start and StopDispatcher share the stop event
 * and the thread handle, so the dispatcher can be stopped and started again.
 */
#include "QVNXGateway/dispatch/call_thread.h"

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/process/service_process.h"
#include "common/device/pin_list.h"
#include "platform/sync/clock.h"

namespace {

void TraceDispatcher(const char* text) { TraceEvent(kTraceDispatcher, text); }

// A file of the service's program directory (the bare name when the directory cannot be found).
std::string ProgramFile(const char* name) {
  std::string directory;
  if (FAILED(GetInstallDirectory(GetServiceName(), directory))) directory.clear();
  return directory + name;
}

}  // namespace

CallThread::CallThread(MessageStatistics* statistics, qvnx::sync::CriticalSection& dispatchLock)
    : CallThread(statistics, dispatchLock, Options{}) {}

CallThread::CallThread(MessageStatistics* statistics, qvnx::sync::CriticalSection& dispatchLock, Options options)
    : CallList(options.IdFile.empty() ? std::filesystem::path(ProgramFile(MessageIdFile::kFileName)) : options.IdFile),
      m_dispatchLock(dispatchLock),
      m_statistics(statistics),
      m_smpp(dispatchLock, options.KitConfigFile.empty() ? ProgramFile("SMPP.cfg") : options.KitConfigFile,
             SmppKitCallback()) {
  // Set before Start, because these belong to the dispatch thread once it runs.
  m_heartbeatBase = qvnx::sync::Now();
  m_idleStart = m_heartbeatBase;
  if (options.StartDispatcher) Start();
}

CallThread::~CallThread() {
  TraceDispatcher("CallThread: Destructor");
  StopDispatcher();
  // Only the dispatch thread starts workers: with it gone, joining them all waits for each to end.
  m_workers.Reap(true);
  // Comes after the workers are joined, since an SMPP worker holds a pointer to its engine slot.
  DeleteAllSMPPConnections();
  m_smpp.ReleaseKit();
  TraceDispatcher("CallThread: Destructor Done");
}

void CallThread::SetMessageLog(MessageLog* log) {
  m_log.store(log);
  SetLog(log);
}

void CallThread::SetMaxPages(int32_t maxPages) {
  TraceDispatcher("CallThread: SetMaxPages");
  m_maxPages.store(maxPages);
  // Qualified because this method hides the base one; a plain call would recurse without end.
  CallList::SetMaxPages(maxPages);
}

void CallThread::SetMailSubmitter(MailSubmitter submit) {
  std::lock_guard<std::mutex> lock(m_mailMutex);
  m_mailSubmitter = std::move(submit);
}

void CallThread::Start() {
  if (m_dispatchRunning.load()) return;
  // An ended thread's handle may remain and is joined before it is replaced. The manual-reset
  // event stays set after a stop, so without the Reset the new thread would end at once.
  if (m_dispatchThread) m_dispatchThread->Join();
  m_stop.Reset();
  m_dispatchRunning.store(true);
  m_dispatchThread = qvnx::sync::Thread::Start([this] { DispatchThread(); });
  if (!m_dispatchThread) m_dispatchRunning.store(false);
}

void CallThread::StopDispatcher() {
  // The set event also ends the wait between two passes at once.
  m_stop.Set();
  if (m_dispatchThread) {
    m_dispatchThread->Join();
    m_dispatchThread.reset();
  }
}

void CallThread::DeleteAllSMPPConnections() {
  TraceDispatcher("CallThread: DeleteAllSMPPConnections");
  m_smpp.DeleteAll([] { TraceDispatcher("CallThread: DeleteAllSMPPConnections: Deleting Connection"); });
}

std::string CallThread::PickPin(const std::string& pinList, int n) { return device::PickPin(pinList, n); }
