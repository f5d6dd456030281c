#pragma once
// SEAM between the local server's classes and the service's running objects.
//
// The classes (CQVNXStatus, CQVNXMessaging, CQVNXClient, CQVNXAdmin) reach the message list, the call
// list, the CallThread, the message log and the reminder manager only through ComMessageFlow. The
// implementation over the service's objects is ComFlowAdapter (com_flow_adapter.h); the connector logon
// installs it with SetComMessageFlow once those objects exist, and removes it with ClearComMessageFlow
// before it destroys them. Until then, and after, the classes answer without touching anything: Snapshot gives an empty
// snapshot, the Send methods and LogGroupSend return kHrServiceNotReady, RemindersRefreshPersonList does
// nothing.
//
// Threads: the methods are called from the RPC server's connection threads, several at once. Locks, in
// the service's order: an implementation takes the process-wide dispatch lock first, then the lists'
// busy flags. ClearComMessageFlow waits until no call uses the flow any more: do not call it while
// holding the dispatch lock (a call waiting for that lock would never end).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/hresult.h"

// One call of the call list, as the connection queue shows it.
struct ComCallRow {
  // The fallback chain's entry at the call's current index; empty when the index lies outside the chain.
  // Passed as the list holds it: the class empties its password or security code.
  std::string AccessEntry;
  // "" when the call waits (taken 0), "socket" when a socket worker runs it (taken 1), otherwise the
  // name of the ModemEntry lent to it (e.g. "COM1:").
  std::string Port;
  // The number of PageRecords of the call (0 without a page list).
  int32_t PageCount = 0;
  // The call's alphanumeric flag: 0 numeric, otherwise alphanumeric.
  int32_t Alphanumeric = 0;
};

class ComMessageFlow {
 public:
  virtual ~ComMessageFlow() = default;

  // Submits a message with one recipient as the intake does, holding the dispatch lock:
  // MessageList::AddMessage (the one-recipient form) with the texts and the device address; when that
  // gives a MessageRecord, CallList::AddCalls through the CallThread with the configured DialingPrefix
  // and AreaCode, which fills `id_list` with the queued pages' message ids joined by ";"; then, when
  // CheckMessageCompletion says so (nothing pending, e.g. an invalid address), DeleteMessage.
  // `id_list` stays empty when no message was made. S_OK when the message was taken (also when it was
  // completed at once); a failure when it could not be (e.g. a list's busy flag timed out): then
  // nothing of it stays queued.
  [[nodiscard]] virtual HRESULT SubmitMessage(const std::string& from_name, const std::string& to_name,
                                const std::string& device_address, const std::string& message,
                                std::string& id_list) = 0;

  // Copies every call of the call list, in list order, holding the dispatch lock only for the copy.
  // S_OK; S_FALSE (and no rows) when the CallThread does not exist; a failure when the list could not be
  // read (its busy flag timed out). A call whose row could not be copied is std::nullopt (GetCall
  // answers 14 for it).
  [[nodiscard]] virtual HRESULT SnapshotCalls(std::vector<std::optional<ComCallRow>>& rows) = 0;

  // MessageLog::LogGroupSend: false when nothing was written.
  virtual bool LogGroupSend(const std::string& from_name, const std::string& group_name,
                            const std::string& message) = 0;

  // ReminderManager::StartScanAD when the service has a reminder manager (Exchange mode): true;
  // otherwise false and nothing happens.
  virtual bool StartReminderScan() = 0;
};

// Installs the flow (not owned; it must stay valid until ClearComMessageFlow returned).
void SetComMessageFlow(ComMessageFlow* flow);
// Removes it: new calls no longer see it, and calls that use it now are waited for.
void ClearComMessageFlow();

// The flow for the duration of one call: flow() is nullptr when none is installed. While a ComFlowUse
// with a flow exists, ClearComMessageFlow waits.
class ComFlowUse {
 public:
  ComFlowUse();
  ~ComFlowUse();
  ComFlowUse(const ComFlowUse&) = delete;
  ComFlowUse& operator=(const ComFlowUse&) = delete;
  ComMessageFlow* flow() const { return flow_; }

 private:
  ComMessageFlow* flow_;
};
