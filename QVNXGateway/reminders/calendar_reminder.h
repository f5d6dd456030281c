#pragma once
// CalendarReminder: one upcoming appointment of a watched user that carries a reminder. Owned by its
// ReminderPerson (reminder_person.h), which keeps them in ascending order of due time.

#include <string>

#include "QVNXGateway/reminders/reminder_time.h"

struct CalendarReminder {
  ReminderTime Due;    // when the reminder text goes out: the start minus the reminder offset
  ReminderTime Start;  // start and end of the appointment
  ReminderTime End;
  std::string Subject;
  std::string Location;
  std::string Description;
};

// The text of a reminder message: `format` with "%H", "%M", "%P" (the start's hour on the 12-hour
// clock, two digits; its minute; "AM" or "PM"), "%h", "%m", "%p" (the same of the end), "%s" (subject),
// "%d" (description) and "%l" (location) replaced, each code everywhere and in that order, so a code
// that an earlier replacement brings in is replaced by a later one. An invalid time gives empty texts.
std::string FormatReminderText(std::string_view format, const CalendarReminder& reminder);
