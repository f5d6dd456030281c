#pragma once
// ReminderPerson: one device contact configured for calendar reminders, with the user whose calendar
// it follows, that user's mailbox, and the user's upcoming reminders in ascending order of due time.
// Made by the manager's directory scan (reminder_manager.h), which owns it; freed by the next scan or
// at stop.
//
// Locks: the person's lock (Lock()) guards the reminder list and NextScanTime; the manager's threads
// take it inside the manager's lock, never the other way round. The directory and WebDAV operations
// (calendar_reader.cpp) run with both held, as the manager calls them.

#include <cstdint>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "QVNXGateway/reminders/calendar_reminder.h"

class ReminderManager;

class ReminderPerson {
 public:
  // Next scan time now; `rescanMinutes` fixed for the person's life. Does not look up the mailbox.
  ReminderPerson(ReminderManager& manager, std::string displayName, std::string deviceAddress,
                 std::string userDn, int32_t rescanMinutes, bool onlyWhenOutOfOffice);
  ReminderPerson(const ReminderPerson&) = delete;
  ReminderPerson& operator=(const ReminderPerson&) = delete;

  std::mutex& Lock() { return m_lock; }

  // ---- the reminder list (person's lock held) ----
  // Inserts before the first reminder due later; equal due times keep the order of adding.
  void AddReminder(std::unique_ptr<CalendarReminder> reminder);
  // The first reminder when it is due at `now` or earlier, else nullptr.
  CalendarReminder* NextDueReminder(time_t now);
  // Unlinks and frees one reminder of this person (nothing when it is not one).
  void RemoveReminder(const CalendarReminder* reminder);
  void ClearReminders();
  const std::list<std::unique_ptr<CalendarReminder>>& Reminders() const { return m_reminders; }

  // ---- mailbox and calendar (calendar_reader.cpp) ----
  // Looks up the user's mailbox alias (mailNickname) and server (the last "=" value of
  // msExchHomeServerName) in the directory; both stay empty unless found and usable (a DN that does not
  // parse, an alias or a server name that could not be used safely in a URL are refused).
  void FindMailbox();
  // Searches the user's calendar for the appointments of the next `days` days that carry a reminder and
  // replaces the reminder list with those not yet due, but only after a successful read: a failed
  // request or an unreadable answer keeps the reminders the person had. Returns the HTTP status (207 on
  // success), 0 when no answer came, kWebDavBadResponse for an answer that could not be read, or 404
  // without any request when the mailbox is unknown. Except in that last case, the next scan time
  // becomes now plus the rescan interval.
  int32_t ReadCalendarReminders(int32_t days);
  // Asks the server whether the user is out of office: 0 with `outOfOffice` set, or the HTTP status,
  // a parser error (webdav_response.h), the HTTP layer's error as an HRESULT when no answer came, or
  // 404 without a request when the mailbox is unknown.
  int32_t QueryOutOfOffice(bool& outOfOffice);

  // Record data. The identity fields do not change after construction; the mailbox is written only by
  // FindMailbox (at creation, before the person is shared); NextScanTime under the person's lock.
  const std::string DisplayName;
  const std::string DeviceAddress;  // the contact's targetAddress after "<address type>:"
  const std::string UserDn;         // whose calendar is read
  const bool OnlyWhenOutOfOffice;
  const int32_t RescanMinutes;
  std::string MailboxAlias;
  std::string MailboxServer;
  int64_t NextScanTime = 0;

 private:
  ReminderManager& m_manager;
  std::mutex m_lock;
  std::list<std::unique_ptr<CalendarReminder>> m_reminders;
};
