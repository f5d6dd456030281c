#pragma once
// ComFlowAdapter: the message flow of com_flow.h over the service's own objects. The connector logon
// makes one once the dispatch lock, the message list, the CallThread (the call list the dispatcher
// extends), the message log and, in Exchange mode, the reminder manager exist, installs it with
// SetComMessageFlow, and clears it (ClearComMessageFlow) before it destroys them. The main worker hands
// it the configured dialing rules when it has loaded the configuration.
//
// Every submission and every snapshot runs under the process-wide dispatch lock, so neither interleaves
// with a worker's completion step or an intake batch; the lists' busy flags are taken inside, after it.

#include <functional>
#include <mutex>
#include <string>

#include "QVNXGateway/com/com_flow.h"
#include "platform/sync/critical_section.h"

class CallList;
class MessageList;
class MessageLog;

// 0x8001010A (RPC_E_SERVERCALL_RETRYLATER): a list stayed busy; nothing was taken, the caller may retry.
inline constexpr HRESULT kHrFlowBusy = MakeHResult(0x8001010A);

struct ComFlowObjects {
  qvnx::sync::CriticalSection* DispatchLock = nullptr;  // required
  MessageList* Messages = nullptr;                       // required
  CallList* Calls = nullptr;                             // required: the CallThread
  MessageLog* Log = nullptr;                             // null: group sends are not written
  std::function<void()> StartScanAD;                     // empty without a reminder manager
};

class ComFlowAdapter final : public ComMessageFlow {
 public:
  explicit ComFlowAdapter(ComFlowObjects objects) : m_objects(std::move(objects)) {}

  // The configured DialingPrefix and AreaCode, which AddCalls applies to the submitted messages' numbers.
  void SetDialingRules(std::string dialingPrefix, std::string areaCode);

  // AddMessage, AddCalls, and the completion of a message that has nothing pending. kHrFlowBusy when the
  // message list stayed busy (nothing added).
  HRESULT SubmitMessage(const std::string& from_name, const std::string& to_name, const std::string& device_address,
                        const std::string& message, std::string& id_list) override;
  // kHrFlowBusy when the call list stayed busy.
  HRESULT SnapshotCalls(std::vector<std::optional<ComCallRow>>& rows) override;
  bool LogGroupSend(const std::string& from_name, const std::string& group_name,
                    const std::string& message) override;
  bool StartReminderScan() override;

 private:
  ComFlowObjects m_objects;
  std::mutex m_rulesLock;
  std::string m_dialingPrefix;
  std::string m_areaCode;
};
