// The reminder sender's pass: at most one due reminder per person, sent as a text message with one
// recipient through the message list and the call list, under the process-wide dispatch lock.

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/flow/call_list.h"
#include "QVNXGateway/flow/message_list.h"
#include "QVNXGateway/log/address_mask.h"
#include "QVNXGateway/reminders/reminder_manager.h"
#include "common/device/device_address.h"
#include "platform/base/strings.h"
#include "platform/sync/clock.h"

void ReminderManager::SendRemindersPass() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  const ReminderManagerSettings settings = Settings();
  for (const auto& person : m_persons) {
    if (m_stop.load()) break;
    std::lock_guard<std::mutex> p(person->Lock());
    CalendarReminder* reminder = person->NextDueReminder(qvnx::sync::Now());
    if (reminder == nullptr) continue;
    bool send = true;
    if (person->OnlyWhenOutOfOffice) {
      // A query that fails counts as "not out of office": the reminder is dropped.
      bool outOfOffice = false;
      send = person->QueryOutOfOffice(outOfOffice) == 0 && outOfOffice;
    }
    if (send) SendReminder(*person, *reminder, settings);
    person->RemoveReminder(reminder);
  }
}

void ReminderManager::SendReminder(ReminderPerson& person, const CalendarReminder& reminder,
                                   const ReminderManagerSettings& s) {
  const std::string text = FormatReminderText(s.Format, reminder);
  if (IsTraceOn(kTraceReminders)) {
    TraceEvent(kTraceReminders,
               qvnx::base::Format("Sending outlook reminder to %s (%s).  The message is \"%s\".",
                                  logtext::MaskAddressText(person.DisplayName).c_str(),
                                  device::MaskDeviceAddress(person.DeviceAddress).c_str(),
                                  text.c_str()));
  }
  if (m_flow.DispatchLock == nullptr || m_flow.Messages == nullptr || m_flow.Calls == nullptr) {
    TraceEvent(kTraceReminders, "No message list: the reminder is not sent");
    return;
  }
  qvnx::sync::CriticalSectionLock dispatch(*m_flow.DispatchLock);
  MessageRecord* message = m_flow.Messages->AddMessage(s.FromAddress, person.DisplayName, person.DeviceAddress, text);
  if (message == nullptr) return;
  std::string ids;
  m_flow.Calls->AddCalls(s.DialingPrefix, s.AreaCode, message, ids);
  if (m_flow.Messages->CheckMessageCompletion(message) == 1) m_flow.Messages->DeleteMessage(message);
}
