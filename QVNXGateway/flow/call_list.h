#pragma once
// CallList: the queue of calls the connector service still has to make. AddCalls turns every pending
// recipient of a message into a page (PageRecord) and lets it join a queued call to the same provider
// chain or opens a new call (CallRecord); the dispatcher (which extends this class) takes calls with the
// GetNext*Call operations and its workers delete them with DeleteCall. The list also keeps the device
// counters read for the pages (counter_write_back.h) until they are written back.
//
// Ownership: the list owns its calls, their pages and the write-back entries; pages point at (do not
// own) their recipient and message. The message log, the directory and the statistics are not owned.
//
// Locks: the busy flag (Lock/Unlock) guards the queue and the write-back list. It is taken after the
// process-wide dispatch lock and before the message list's flag. A flag that stays set for 1000 polls
// fails the operation (each member says what then happens); the queue is never touched without it.
// Directory searches and writes run without it. A taken call (CallRecord.Taken) belongs to its worker.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "QVNXGateway/flow/call_queue.h"
#include "QVNXGateway/flow/call_record.h"
#include "QVNXGateway/flow/counter_write_back.h"
#include "QVNXGateway/flow/flow_hooks.h"
#include "QVNXGateway/flow/message_id_file.h"
#include "platform/sync/busy_flag.h"

class MessageLog;

class CallList {
 public:
  static constexpr int32_t kDefaultMaxPages = 9999;

  // The id file is MessageID.dat in the service's program directory (the bare name when that cannot be
  // found).
  CallList();
  // The id file at `idFilePath`.
  explicit CallList(std::filesystem::path idFilePath);
  // Deletes every call and writes the counters back (DeleteAllCalls).
  virtual ~CallList();
  CallList(const CallList&) = delete;
  CallList& operator=(const CallList&) = delete;

  // Settings, set at start-up.
  void SetMaxPages(int32_t maxPages);
  // The message log that writes and closes the pages' work files (not owned; null: none).
  void SetLog(MessageLog* log);
  void SetHooks(CallListHooks hooks);
  // Where the device counters are read and written back: the directory (DirectoryCounterStore) unless
  // another is set here (not owned; null: pages get no counter).
  void SetCounterDirectory(CounterDirectory* directory);

  bool Lock();
  void Unlock();

  // The next message id (MessageID.dat). Lock held by the caller.
  int32_t NextMessageID();

  // Queues a page for every pending recipient of the message and appends each queued page's message id
  // to `idList` (";"-separated, decimal). Recipients with an invalid device address (an access list of
  // more than device::kMaxAccessEntries entries included) get status 32,
  // recipients outside their hours status 4; both get no call. When the lock cannot be taken the pending
  // recipients become delayed (-3), so the message completion holds and retries them.
  void AddCalls(const std::string& dialingPrefix, const std::string& areaCode, MessageRecord* message,
                std::string& idList);

  // The first free call whose current access entry is of that protocol, or nullptr (also when the lock
  // could not be taken). They do not mark the call taken. GetNextModemCall takes every entry that is none
  // of the four and loads a TAP or DTMF entry's values into the call.
  CallRecord* GetNextSNPPCall();
  CallRecord* GetNextSMPPCall();
  CallRecord* GetNextSMTPCall();
  CallRecord* GetNextWCTPCall();
  CallRecord* GetNextModemCall();

  // Puts a queued call behind every call queued before now (a call moved to its next entry waits its
  // turn). When the lock cannot be taken the call keeps its place.
  void MoveToBack(CallRecord* call);

  // Takes the call out of the queue, closes its pages' work files and frees it. When the lock cannot be
  // taken the call is parked (taken, past its chain) and freed by a later DeleteCall or AddCalls.
  void DeleteCall(CallRecord* call);
  // Frees every call, then writes the counters back. For the destructor, when no worker runs.
  void DeleteAllCalls();

  // Number of queued calls (0 when the lock could not be taken).
  int32_t GetCallCount();
  // Calls `visit` for every queued call in order, under the lock; false when the lock could not be taken.
  bool VisitCalls(const std::function<void(const CallRecord&)>& visit);

  // Steps of AddCalls.
  int32_t CountPages(std::string_view text, int32_t pageLength, int32_t features) const;
  // The first free queued call that the new page may join, or nullptr. Lock held by the caller.
  CallRecord* FindMatchingCall(const CallRecord& call, const PageRecord& page);
  void ComposePageText(const MessageRecord& message, CallRecord& call, PageRecord& page);

  // Counter write-back (call_list_counters.cpp).
  int GetExtensionData(const std::string& name, std::string& record, std::string& distinguishedName);
  // The device's counter as a new write-back entry (not yet in the list), or nullptr when the device has
  // no readable counter or the name is empty. Searches the directory: runs without the lock.
  std::unique_ptr<CounterWriteBack> ReadDirectoryCounter(const std::string& name);
  static int SetDeviceRecordCounter(std::string& record, int32_t counter);
  void WriteExtensionData(const std::string& distinguishedName, const std::string& record);
  int WriteBackEntry(CounterWriteBack& entry);
  // Writes back and frees every entry; does nothing while calls are queued (their pages point at the
  // entries).
  void WriteBackCounters();
  size_t GetWriteBackCount();

 protected:
  int32_t MaxPages() const { return m_maxPages; }

 private:
  struct PreparedPage;

  std::unique_ptr<PreparedPage> PreparePage(const std::string& dialingPrefix, const std::string& areaCode,
                                            MessageRecord& message, RecipientRecord& recipient, time_t now);
  void QueuePrepared(PreparedPage& prepared, std::string& idList);
  CallRecord* NextCallOf(std::string_view protocol);
  void LoadModemValues(CallRecord& call);
  void FreeCall(std::unique_ptr<CallRecord> call);
  void ParkCall(CallRecord& call);
  void SweepParkedLocked();

  CallQueue m_calls;
  std::vector<std::unique_ptr<CounterWriteBack>> m_writeBack;
  MessageLog* m_log = nullptr;
  CallListHooks m_hooks;
  qvnx::sync::BusyFlag m_busy;
  int32_t m_maxPages = kDefaultMaxPages;
  MessageIdFile m_ids;
  DirectoryCounterStore m_directoryStore;
  CounterDirectory* m_directory = &m_directoryStore;
  std::mutex m_parkedMutex;
  std::vector<CallRecord*> m_parked;
};
