/*
 * Runs the manager's threads and guards its settings. Two loops, one reading calendars and one
 * sending reminders, repeat their pass until the stop flag is set, while a third thread runs a
 * single directory scan on request. Passes and scans work on the shared person list under the
 * manager's lock, and settings are handed out as copies under their own lock. The destructor
 * signals stop and joins the threads before it frees the persons they use.
 */
#include "QVNXGateway/reminders/reminder_manager.h"

#include "QVNXGateway/events/event_writers.h"

ReminderManager::ReminderManager(ReminderFlow flow) : ReminderManager(flow, Options{}) {}

ReminderManager::ReminderManager(ReminderFlow flow, Options options) : m_flow(flow) {
  if (!options.StartThreads) return;
  m_scannerThread = StartLoop(&ReminderManager::PersonScannerThread, m_scannerRunning);
  m_senderThread = StartLoop(&ReminderManager::SendRemindersThread, m_senderRunning);
}

ReminderManager::~ReminderManager() {
  TraceEvent(kTraceReminders, "Reminder Messaging Stopping");
  // The flag is set before the event, so a loop woken from its wait finds it set and ends. The
  // event is manual-reset and stays set for both loops.
  m_stop.store(true);
  m_stopEvent.Set();
  if (m_scannerThread) m_scannerThread->Join();
  if (m_senderThread) m_senderThread->Join();
  {
    // With the stop flag already set, taking this lock settles a race with StartScanAD: either its
    // thread is stored by now and gets joined, or it sees the flag and starts none.
    std::lock_guard<std::mutex> g(m_scanStartLock);
    if (m_scanThread) m_scanThread->Join();
  }
  {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    ClearPersons();
  }
  {
    std::lock_guard<std::mutex> g(m_settingsLock);
    m_settings.Password.assign(m_settings.Password.size(), '\0');
  }
  TraceEvent(kTraceReminders, "Reminder Messaging Stopped");
}

std::unique_ptr<qvnx::sync::Thread> ReminderManager::StartLoop(void (ReminderManager::*body)(),
                                                               std::atomic<bool>& running) {
  // Marked before the start, because a short body may clear the mark before Start returns; setting
  // it afterwards would leave it true for good.
  running.store(true);
  std::unique_ptr<qvnx::sync::Thread> thread = qvnx::sync::Thread::Start([this, body] { (this->*body)(); });
  if (!thread) {
    running.store(false);
    TraceEvent(kTraceReminders, "Reminder thread could not be started");
  }
  return thread;
}

void ReminderManager::SetSettings(ReminderManagerSettings settings) {
  // An interval of 0 would search no days ahead and make a person due again on the next pass.
  if (settings.Interval < 1) settings.Interval = 1;
  std::lock_guard<std::mutex> g(m_settingsLock);
  m_settings.Password.assign(m_settings.Password.size(), '\0');
  m_settings = std::move(settings);
}

ReminderManagerSettings ReminderManager::Settings() const {
  std::lock_guard<std::mutex> g(m_settingsLock);
  return m_settings;
}

WebDavAccess ReminderManager::Access() const {
  std::lock_guard<std::mutex> g(m_settingsLock);
  return WebDavAccess{m_settings.Account, m_settings.Password, m_settings.Secure, m_settings.Port};
}

void ReminderManager::StartScanAD() {
  std::lock_guard<std::mutex> g(m_scanStartLock);
  // A request made during a running scan is dropped, not queued.
  if (m_stop.load() || m_scanRunning.load()) return;
  if (m_scanThread) m_scanThread->Join();  // ended: its running mark is clear
  m_scanThread = StartLoop(&ReminderManager::ScanADThread, m_scanRunning);
}

void ReminderManager::ScanADThread() {
  ScanAD();
  TraceEvent(kTraceReminders, "ScanADThreadStopped");
  // Cleared last, so when StartScanAD sees it clear, the join there has practically nothing to
  // wait for.
  m_scanRunning.store(false);
}

void ReminderManager::PersonScannerThread() {
  while (!m_stop.load()) {
    PersonScannerPass();
    // Waits one second after the pass ends, or returns at once when stopping, so a long pass
    // stretches the cycle.
    m_stopEvent.Wait(1000);
  }
  TraceEvent(kTraceReminders, "PersonScannerThreadStopped");
  m_scannerRunning.store(false);
}

void ReminderManager::SendRemindersThread() {
  while (!m_stop.load()) {
    SendRemindersPass();
    m_stopEvent.Wait(1000);
  }
  TraceEvent(kTraceReminders, "SendRemindersThreadStopped");
  m_senderRunning.store(false);
}

// The lock is recursive, so the visitor may call PersonCount, but it must not call ScanAD: that
// would clear the list during this loop.
void ReminderManager::VisitPersons(const std::function<void(ReminderPerson&)>& visit) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  for (const auto& person : m_persons) visit(*person);
}

size_t ReminderManager::PersonCount() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  return m_persons.size();
}
