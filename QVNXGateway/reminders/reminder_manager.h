#pragma once
// ReminderManager: forwards the Outlook calendar reminders of directory users to the text messaging
// devices configured for them (a device contact's extensionAttribute1, common/device/reminder_settings.h).
//
// It holds the reminder settings, the list of ReminderPerson records (one per configured device) and
// three threads:
//   - ScanADThread, started on demand (StartScanAD), rebuilds the person list from the directory;
//   - PersonScanner reads, once a second, the calendar of every person whose next scan time has come;
//   - SendRemindersThread sends, once a second, at most one due reminder per person as a text message
//     through the message list and the call list.
//
// Life: the connector logon creates it in Exchange mode (the two long-running threads start at once and
// find nobody); the main worker calls SetSettings and StartScanAD; the administration server's rescan
// calls StartScanAD; the main worker destroys it at stop, before the CallThread and the message list.
//
// Locks, in order: the manager's lock (each thread's whole pass over the person list, the scan included,
// HTTP requests too), a person's lock, then the process-wide dispatch lock and the lists' busy flags (the
// sender's message submission). Nothing that holds the dispatch lock calls into the manager except
// StartScanAD, which takes none of these locks. The settings have a small lock of their own.
//
// Secrets: the reminder account's password is kept only here and in the requests' Basic authorization;
// it is never traced, logged or reported. Traces are category kTraceReminders (8192).

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "QVNXGateway/reminders/reminder_person.h"
#include "QVNXGateway/reminders/webdav_requests.h"
#include "platform/sync/critical_section.h"
#include "platform/sync/event.h"
#include "platform/sync/thread.h"

class CallList;
class MessageList;
struct GatewayConfiguration;

// The message flow the sender submits reminders into (not owned; they must outlive the manager).
struct ReminderFlow {
  qvnx::sync::CriticalSection* DispatchLock = nullptr;
  MessageList* Messages = nullptr;
  CallList* Calls = nullptr;  // the CallThread
};

struct ReminderManagerSettings {
  static constexpr int32_t kDefaultInterval = 10;
  bool Enabled = false;
  std::string Account;
  std::string Password;  // a secret
  // Minutes between two calendar reads of a person, and days the search looks ahead (at least 1).
  int32_t Interval = kDefaultInterval;
  std::string Format = "%H:%M%P-%h:%m%p - %s";
  std::string FromAddress;    // sender of every reminder message (RemindersFromAddress)
  std::string DialingPrefix;  // the AddCalls dialing rules
  std::string AreaCode;
  std::string AddressType = "PAGE";  // the connector's address type: devices are found by it
  bool Secure = true;                // WebDAV over https (default) or http
  uint16_t Port = 443;
};

// Registry settings of the WebDAV requests, under HKLM\SOFTWARE\Quorvane\Reminders:
//   "Scheme" (REG_SZ): "https" (default) or "http"; any other text counts as "https".
//   "Port" (REG_DWORD, 1-65535): default 443 for https, 80 for http.
inline constexpr const char* kRemindersKey = "SOFTWARE\\Quorvane\\Reminders";
void ReadReminderWebDavSettings(bool& secure, uint16_t& port);

// The manager's settings from the loaded configuration and the registry settings above.
ReminderManagerSettings ReminderSettingsFromConfiguration(const GatewayConfiguration& config);

class ReminderManager {
 public:
  struct Options {
    bool StartThreads = true;  // tests drive the passes themselves with false
  };

  // Empty person list, interval 10, disabled; starts PersonScanner and SendRemindersThread.
  explicit ReminderManager(ReminderFlow flow);
  ReminderManager(ReminderFlow flow, Options options);
  // Stops the three threads (waiting for a running pass or scan to end) and frees every person.
  ~ReminderManager();
  ReminderManager(const ReminderManager&) = delete;
  ReminderManager& operator=(const ReminderManager&) = delete;

  // The settings of the main worker; they take effect at each use (a changed interval reaches existing
  // persons only through a new scan). Does not start a scan.
  void SetSettings(ReminderManagerSettings settings);
  // Starts ScanADThread unless one runs (or the manager is stopping).
  void StartScanAD();
  bool IsScanning() const { return m_scanRunning.load(); }

  // ---- the threads' work, one pass each (public for the tests) ----
  // Rebuilds the person list from the directory (takes the manager's lock).
  void ScanAD();
  void PersonScannerPass();
  void SendRemindersPass();

  // ---- for the persons' requests and the tests ----
  WebDavAccess Access() const;
  ReminderManagerSettings Settings() const;
  // Calls `visit` for every person in list order under the manager's lock.
  void VisitPersons(const std::function<void(ReminderPerson&)>& visit);
  size_t PersonCount();
  // Takes the manager's lock as the threads do (tests of the lock order).
  std::recursive_mutex& Lock() { return m_lock; }

 private:
  void ScanADLocked();
  void AddPerson(std::string displayName, std::string deviceAddress, std::string userDn, int32_t interval,
                 bool onlyWhenOutOfOffice);
  void ClearPersons();
  void SendReminder(ReminderPerson& person, const CalendarReminder& reminder, const ReminderManagerSettings& s);

  void ScanADThread();
  void PersonScannerThread();
  void SendRemindersThread();
  std::unique_ptr<qvnx::sync::Thread> StartLoop(void (ReminderManager::*body)(), std::atomic<bool>& running);

  ReminderFlow m_flow;
  mutable std::mutex m_settingsLock;
  ReminderManagerSettings m_settings;  // guarded by m_settingsLock

  std::recursive_mutex m_lock;
  std::list<std::unique_ptr<ReminderPerson>> m_persons;  // guarded by m_lock

  std::atomic<bool> m_stop{false};
  qvnx::sync::Event m_stopEvent{qvnx::sync::ResetMode::kManual};
  std::atomic<bool> m_scannerRunning{false};
  std::atomic<bool> m_senderRunning{false};
  std::atomic<bool> m_scanRunning{false};
  std::unique_ptr<qvnx::sync::Thread> m_scannerThread;
  std::unique_ptr<qvnx::sync::Thread> m_senderThread;
  std::mutex m_scanStartLock;
  std::unique_ptr<qvnx::sync::Thread> m_scanThread;  // guarded by m_scanStartLock
};
