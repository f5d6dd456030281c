// The reminder message text.

#include <gtest/gtest.h>

#include "QVNXGateway/reminders/calendar_reminder.h"
#include "QVNXGateway/reminders/tests/reminder_fixture.h"

namespace {

using reminder_test::Utc;

// Codes are replaced one after another over the whole text, so a value put in early can be changed
// by a later step. EST5 has no daylight rule: local time stays UTC minus five hours.
TEST(FormatReminderText, ReplacesEachCodeInOrder) {
  reminder_test::ScopedTimeZone zone("EST5");
  CalendarReminder standup;
  standup.Start = {true, Utc(2024, 3, 10, 14, 30)};  // 09:30 local
  standup.End = {true, Utc(2024, 3, 10, 15, 15)};    // 10:15 local
  standup.Subject = "Standup";
  standup.Location = "Room 4";
  standup.Description = "Bring notes";
  CalendarReminder late = standup;
  late.Start = {true, Utc(2024, 3, 10, 17, 0)};  // 12:00 local
  late.End = {true, Utc(2024, 3, 11, 5, 5)};     // 00:05 local
  // With the format %s, the subject goes in first, then its %d becomes the description and its %l
  // the location. The %H that comes in with the description stays, because the hour step is
  // already over.
  CalendarReminder codes = standup;
  codes.Subject = "Review %d at %l";
  codes.Description = "the %H budget";
  CalendarReminder percent;
  percent.Subject = "50%s off";
  // A default time is not valid, so %h, %m and %p become empty and just the literal characters
  // remain.
  CalendarReminder open = standup;
  open.End = {};

  struct Case {
    const char* label;
    const char* format;
    const CalendarReminder& reminder;
    const char* want;
  } const cases[] = {
      {"default format", "%H:%M%P-%h:%m%p - %s", standup, "09:30AM-10:15AM - Standup"},
      {"noon and midnight", "%H:%M%P-%h:%m%p", late, "12:00PM-12:05AM"},
      {"every code, each everywhere", "%s|%d|%l|%s|%H%H", standup, "Standup|Bring notes|Room 4|Standup|0909"},
      {"codes in the subject are replaced by later steps", "%s", codes, "Review the %H budget at Room 4"},
      {"a replacement that holds its own code", "%s", percent, "50%s off"},
      {"an end that could not be read", "%H:%M-%h:%m%p.", open, "09:30-:."},
      {"no codes", "Meeting soon", standup, "Meeting soon"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatReminderText(c.format, c.reminder), c.want) << c.label;
}

}  // namespace
