/*
 * Turns a reminder into message text by replacing the percent codes of a template with the
 * appointment's local start and end times, subject, description and location.
 */
#include <cstdio>
#include <string_view>

#include "QVNXGateway/reminders/calendar_reminder.h"
#include "platform/base/strings.h"

namespace {

enum class Field { kHour12, kMinute, kMarker };

std::string TimeField(const ReminderTime& time, Field field) {
  // An unknown time yields empty text, so its codes vanish from the message.
  if (!time.Valid) return {};
  const LocalDateTime local = ToLocalDateTime(time.Time);
  char text[8];
  switch (field) {
    case Field::kHour12:
      // Hours 0 and 12 both show as 12, and 13 shows as 01.
      std::snprintf(text, sizeof text, "%02d", local.Hour % 12 == 0 ? 12 : local.Hour % 12);
      return text;
    case Field::kMinute:
      std::snprintf(text, sizeof text, "%02d", local.Minute);
      return text;
    case Field::kMarker:
      return local.Hour < 12 ? "AM" : "PM";
  }
  return {};
}

}  // namespace

std::string FormatReminderText(std::string_view format, const CalendarReminder& reminder) {
  // Capital codes belong to the start and small ones to the end: "%H:%M%P-%h:%m%p" for 9:00 to
  // 13:30 gives "09:00AM-01:30PM". The time steps come first, so a time code typed in a subject
  // stays as it is.
  const std::pair<std::string_view, std::string> steps[] = {
      {"%H", TimeField(reminder.Start, Field::kHour12)}, {"%M", TimeField(reminder.Start, Field::kMinute)},
      {"%P", TimeField(reminder.Start, Field::kMarker)}, {"%h", TimeField(reminder.End, Field::kHour12)},
      {"%m", TimeField(reminder.End, Field::kMinute)},   {"%p", TimeField(reminder.End, Field::kMarker)},
      {"%s", reminder.Subject},                          {"%d", reminder.Description},
      {"%l", reminder.Location},
  };
  std::string text(format);
  for (const auto& [code, value] : steps) qvnx::base::ReplaceAll(text, code, value);
  return text;
}
