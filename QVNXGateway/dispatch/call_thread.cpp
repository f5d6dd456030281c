#include "QVNXGateway/dispatch/call_thread.h"

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/service/service_process.h"
#include "QVNXGateway/smpp/smpp_kit.h"
#include "common/device/pin_list.h"
#include "platform/smsc/smsc.h"
#include "platform/sync/clock.h"

namespace {

constexpr uint32_t kStopPollMs = 100;
constexpr uint32_t kWorkerPollMs = 1000;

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
      m_statistics(statistics) {
  m_heartbeatBase = qvnx::sync::Now();
  m_idleStart = m_heartbeatBase;
  InitKit(options.KitConfigFile.empty() ? ProgramFile("SMPP.cfg") : options.KitConfigFile);
  if (options.StartDispatcher) Start();
}

CallThread::~CallThread() {
  TraceDispatcher("CallThread: Destructor");
  StopDispatcher();
  while (m_workerCount.load() > 0) qvnx::sync::SleepMs(kWorkerPollMs);
  // A worker's count is down just before its thread ends: join them all before the engines go.
  ReapThreads(true);
  if (m_dailyThread) m_dailyThread->Join();
  DeleteAllSMPPConnections();
  if (m_kitUp) {
    uint32_t result = 0;
    qvnx::smsc::sx_release(&result);
  }
  TraceDispatcher("CallThread: Destructor Done");
}

void CallThread::InitKit(const std::string& configFile) { m_kitUp = StartSmscKit(configFile); }

void CallThread::SetMessageLog(MessageLog* log) {
  m_log.store(log);
  SetLog(log);
}

void CallThread::SetMaxPages(int32_t maxPages) {
  TraceDispatcher("CallThread: SetMaxPages");
  m_maxPages.store(maxPages);
  CallList::SetMaxPages(maxPages);
}

void CallThread::SetDailyExportTime(time_t t) {
  if (t == 0) return;
  const time_t now = qvnx::sync::Now();
  struct tm at {};
  struct tm today {};
  localtime_r(&t, &at);
  localtime_r(&now, &today);
  today.tm_hour = at.tm_hour;
  today.tm_min = at.tm_min;
  today.tm_sec = at.tm_sec;
  today.tm_isdst = -1;
  time_t next = mktime(&today);
  if (now > next) next += 86400;
  m_nextDailyExport.store(next);
}

void CallThread::SetDailyExport(std::function<void()> exportDevices) {
  std::lock_guard<std::mutex> lock(m_seamMutex);
  m_dailyExport = std::move(exportDevices);
}

void CallThread::SetMailSubmitter(MailSubmitter submit) {
  std::lock_guard<std::mutex> lock(m_seamMutex);
  m_mailSubmitter = std::move(submit);
}

void CallThread::Start() {
  if (m_dispatchRunning.load()) return;
  if (m_dispatchThread) m_dispatchThread->Join();
  m_stop.store(0);
  m_dispatchRunning.store(true);
  m_dispatchThread = qvnx::sync::Thread::Start([this] { DispatchThread(); });
  if (!m_dispatchThread) m_dispatchRunning.store(false);
}

void CallThread::StopDispatcher() {
  if (m_dispatchRunning.load()) {
    m_stop.store(1);
    while (m_dispatchRunning.load()) qvnx::sync::SleepMs(kStopPollMs);
  }
  if (m_dispatchThread) {
    m_dispatchThread->Join();
    m_dispatchThread.reset();
  }
}

SmppEngineSlot* CallThread::FindSMPPEngine(const std::string& accessEntry) {
  for (auto& slot : m_smppEngines) {
    if (slot->AccessEntry == accessEntry) return slot.get();
  }
  return nullptr;
}

void CallThread::DeleteAllSMPPConnections() {
  TraceDispatcher("CallThread: DeleteAllSMPPConnections");
  std::vector<std::unique_ptr<SmppEngineSlot>> engines;
  {
    qvnx::sync::CriticalSectionLock lock(m_dispatchLock);
    engines.swap(m_smppEngines);
  }
  // Destroyed outside the lock: an engine's destructor waits for its link thread and kit callbacks.
  for (auto& slot : engines) {
    TraceDispatcher("CallThread: DeleteAllSMPPConnections: Deleting Connection");
    slot->Engine.reset();
  }
}

std::string CallThread::PickPin(const std::string& pinList, int n) { return device::PickPin(pinList, n); }

bool CallThread::StartWorker(std::function<void()> body, qvnx::sync::Thread** started) {
  // Counted before the thread runs, so the destructor never sees 0 while a started worker is on its way.
  m_workerCount.fetch_add(1);
  auto thread = qvnx::sync::Thread::Start([this, body = std::move(body)] {
    body();
    m_workerCount.fetch_sub(1);
  });
  if (!thread) {
    m_workerCount.fetch_sub(1);
    return false;
  }
  if (started != nullptr) *started = thread.get();
  std::lock_guard<std::mutex> lock(m_threadsMutex);
  m_threads.push_back(std::move(thread));
  return true;
}

void CallThread::ReapThreads(bool all) {
  std::vector<std::unique_ptr<qvnx::sync::Thread>> done;
  {
    std::lock_guard<std::mutex> lock(m_threadsMutex);
    for (auto it = m_threads.begin(); it != m_threads.end();) {
      if (all || (*it)->Finished()) {
        done.push_back(std::move(*it));
        it = m_threads.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& thread : done) thread->Join();
}
