/*
 * Keeps one person's reminders sorted by due time, so that finding the next due one means looking
 * at the front of the list. The list functions take no lock themselves; the caller holds the
 * person's lock.
 */
#include "QVNXGateway/reminders/reminder_person.h"

#include <algorithm>

#include "platform/sync/clock.h"

ReminderPerson::ReminderPerson(ReminderManager& manager, std::string displayName, std::string deviceAddress,
                               std::string userDn, int32_t rescanMinutes, bool onlyWhenOutOfOffice)
    : DisplayName(std::move(displayName)),
      DeviceAddress(std::move(deviceAddress)),
      UserDn(std::move(userDn)),
      OnlyWhenOutOfOffice(onlyWhenOutOfOffice),
      RescanMinutes(rescanMinutes),
      NextScanTime(qvnx::sync::Now()),
      m_manager(manager) {}

void ReminderPerson::AddReminder(std::unique_ptr<CalendarReminder> reminder) {
  const time_t due = reminder->Due.Time;
  // Strictly later, so equal times keep their order: adding 20 to 10, 20, 30 puts it just before
  // 30.
  auto later = std::find_if(m_reminders.begin(), m_reminders.end(),
                            [due](const std::unique_ptr<CalendarReminder>& r) { return r->Due.Time > due; });
  m_reminders.insert(later, std::move(reminder));
}

// The list keeps ownership; the pointer is good until the reminder is removed or the list cleared.
CalendarReminder* ReminderPerson::NextDueReminder(time_t now) {
  if (m_reminders.empty() || m_reminders.front()->Due.Time > now) return nullptr;
  return m_reminders.front().get();
}

void ReminderPerson::RemoveReminder(const CalendarReminder* reminder) {
  m_reminders.remove_if([reminder](const std::unique_ptr<CalendarReminder>& r) { return r.get() == reminder; });
}

void ReminderPerson::ClearReminders() { m_reminders.clear(); }
