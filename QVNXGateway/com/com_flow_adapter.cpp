/*
 * Carries the COM classes' requests to the service's message list, call list, log and reminder
 * scan. Submitting and snapshotting hold the dispatch lock throughout their work on the lists,
 * while the dialing rules have a lock of their own because they are set separately. A list that
 * cannot be used in time turns into kHrFlowBusy.
 */
#include "QVNXGateway/com/com_flow_adapter.h"

#include "QVNXGateway/flow/call_list.h"
#include "QVNXGateway/flow/message_list.h"
#include "QVNXGateway/log/message_log.h"
#include "QVNXGateway/modem/modem_entry.h"

void ComFlowAdapter::SetDialingRules(std::string dialingPrefix, std::string areaCode) {
  std::lock_guard<std::mutex> g(m_rulesLock);
  m_dialingPrefix = std::move(dialingPrefix);
  m_areaCode = std::move(areaCode);
}

HRESULT ComFlowAdapter::SubmitMessage(const std::string& from_name, const std::string& to_name,
                                      const std::string& device_address, const std::string& message,
                                      std::string& id_list) {
  // The rules are copied and their lock released before the dispatch lock is taken, so the two are
  // never held together and one submission sees a matching prefix and area code.
  std::string prefix;
  std::string area;
  {
    std::lock_guard<std::mutex> g(m_rulesLock);
    prefix = m_dialingPrefix;
    area = m_areaCode;
  }
  qvnx::sync::CriticalSectionLock dispatch(*m_objects.DispatchLock);
  MessageRecord* record = m_objects.Messages->AddMessage(from_name, to_name, device_address, message);
  // Returning here leaves id_list untouched, and no calls have been added yet.
  if (record == nullptr) return kHrFlowBusy;
  m_objects.Calls->AddCalls(prefix, area, record, id_list);
  // An address the call list could not use leaves nothing pending: the message is finished now, which
  // reports its recipient's failure.
  if (m_objects.Messages->CheckMessageCompletion(record) == 1) m_objects.Messages->DeleteMessage(record);
  return S_OK;
}

HRESULT ComFlowAdapter::SnapshotCalls(std::vector<std::optional<ComCallRow>>& rows) {
  rows.clear();
  qvnx::sync::CriticalSectionLock dispatch(*m_objects.DispatchLock);
  bool read = m_objects.Calls->VisitCalls([&rows](const CallRecord& call) {
    ComCallRow row;
    row.AccessEntry = call.CurrentEntry();
    // A lent modem is tested first, so its port name wins over "socket"; a call with neither keeps
    // the empty Port.
    if (const ModemEntry* modem = call.LentModem()) {
      row.Port = modem->PortName;
    } else if (call.IsTaken()) {
      row.Port = "socket";
    }
    row.PageCount = static_cast<int32_t>(call.Pages.size());
    row.Alphanumeric = call.Alphanumeric;
    rows.emplace_back(std::move(row));
  });
  if (!read) {
    // A failed read hands back no rows, whatever the visitor has added.
    rows.clear();
    return kHrFlowBusy;
  }
  return S_OK;
}

bool ComFlowAdapter::LogGroupSend(const std::string& from_name, const std::string& group_name,
                                  const std::string& message) {
  return m_objects.Log != nullptr && m_objects.Log->LogGroupSend(from_name, group_name, message);
}

bool ComFlowAdapter::StartReminderScan() {
  // Invoking an empty std::function throws std::bad_function_call, so this test must come first.
  if (!m_objects.StartScanAD) return false;
  m_objects.StartScanAD();
  return true;
}
