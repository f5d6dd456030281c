/*
 * Converts between local times, UTC instants and ISO text, and builds the time window of a
 * calendar search. Local times are turned into UTC either by given time zone rules, which are
 * evaluated here, or by the machine's own zone when there are none. The rule arithmetic treats
 * local fields as if they were UTC, so the machine's zone cannot disturb it.
 */
#include "QVNXGateway/reminders/reminder_time.h"

#include <cerrno>

#include "platform/sync/clock.h"

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int MonthLength(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Keeps the table index in range; a length of 0 makes every day of such a month too large.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

struct tm ToTm(const LocalDateTime& local) {
  struct tm fields {};
  fields.tm_year = local.Year - 1900;
  fields.tm_mon = local.Month - 1;
  fields.tm_mday = local.Day;
  fields.tm_hour = local.Hour;
  fields.tm_min = local.Minute;
  fields.tm_sec = local.Second;
  return fields;
}

// The instant whose UTC fields are `local`'s.
time_t AsUtc(const LocalDateTime& local) {
  struct tm fields = ToTm(local);
  return timegm(&fields);
}

int WeekdayOf(const LocalDateTime& date) {
  const time_t t = AsUtc(date);
  struct tm fields {};
  gmtime_r(&t, &fields);
  return fields.tm_wday;
}

// A weekday above 6 means that Day is a plain day of the month; otherwise Day is the weekday's
// occurrence, from 1 to 5.
bool OccurrenceValid(const TransitionRule& rule) { return rule.DayOfWeek > 6 || (rule.Day >= 1 && rule.Day <= 5); }

// The caller guarantees that both characters exist. The flag is only ever cleared, so one flag can
// cover several fields.
int TwoDigits(std::string_view text, size_t at, bool& ok) {
  int value = 0;
  for (size_t i = at; i < at + 2; ++i) {
    if (text[i] < '0' || text[i] > '9') ok = false;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

int CompareTransitionDate(const LocalDateTime& date, const TransitionRule& rule) {
  if (date.Month < rule.Month) return -1;
  if (date.Month > rule.Month) return 1;
  int limitDay = rule.Day;
  if (rule.DayOfWeek <= 6) {
    // Finds the month's first such weekday from the date's own weekday. For Friday 15 March 2024
    // and a second-Sunday rule: (6 + 0 - 5 + 15) % 7 + 1 = 3, and 3 + 7 gives the 10th.
    const int firstDay = (6 + rule.DayOfWeek - WeekdayOf(date) + date.Day) % 7 + 1;
    limitDay = firstDay + 7 * (rule.Day - 1);
    // Occurrence 5 means the last one. In October 2024 the first Sunday is the 6th, 6 + 28 = 34 is
    // past the end, and one week back gives the 27th. One step is enough, since the result before
    // it is at most 35.
    if (limitDay > MonthLength(date.Year, date.Month)) limitDay -= 7;
  }
  const int64_t at = ((int64_t{date.Day} * 24 + date.Hour) * 60 + date.Minute) * 60 + date.Second;
  const int64_t limit = ((int64_t{limitDay} * 24 + rule.Hour) * 60 + rule.Minute) * 60;
  return at < limit ? -1 : (at > limit ? 1 : 0);
}

bool LocalTimeToUtc(const TimeZoneRules* rules, const LocalDateTime& local, time_t& utc) {
  if (rules == nullptr) {
    struct tm fields = ToTm(local);
    fields.tm_isdst = -1;
    errno = 0;
    const time_t t = mktime(&fields);
    // -1 is also the valid instant one second before the epoch, so errno, cleared above, tells a
    // failure apart.
    if (t == static_cast<time_t>(-1) && errno != 0) return false;
    utc = t;
    return true;
  }
  int32_t bias = rules->Bias;
  // Month 0 means the zone has no daylight time, and the base bias alone applies.
  if (rules->DaylightDate.Month != 0) {
    if (rules->StandardDate.Month == 0 || !OccurrenceValid(rules->StandardDate) ||
        !OccurrenceValid(rules->DaylightDate)) {
      return false;
    }
    const int toStandard = CompareTransitionDate(local, rules->StandardDate);
    const int toDaylight = CompareTransitionDate(local, rules->DaylightDate);
    const bool northern = rules->DaylightDate.Month < rules->StandardDate.Month;
    // When daylight time starts earlier in the year than standard time, it lies between the two
    // dates. Otherwise it runs across New Year: with daylight from October and standard from
    // April, January counts as daylight because it is before the April change.
    const bool daylight = northern ? (toStandard < 0 && toDaylight >= 0) : (toStandard < 0 || toDaylight >= 0);
    bias += daylight ? rules->DaylightBias : rules->StandardBias;
  }
  // The bias is the minutes to add to local time to get UTC: 300 with a daylight bias of -60 turns
  // 12:00 into 16:00.
  utc = AsUtc(local) + static_cast<time_t>(bias) * 60;
  return true;
}

ReminderTime ParseIsoTime(std::string_view text) {
  // The seconds end at the 19th character, so this check covers every read below. Separators and
  // anything after the seconds are not examined, and the fields are taken as UTC.
  if (text.size() < 19) return {};
  bool ok = true;
  const int year = TwoDigits(text, 0, ok) * 100 + TwoDigits(text, 2, ok);
  LocalDateTime fields{year,
                       TwoDigits(text, 5, ok),
                       TwoDigits(text, 8, ok),
                       TwoDigits(text, 11, ok),
                       TwoDigits(text, 14, ok),
                       TwoDigits(text, 17, ok)};
  if (!ok || fields.Month < 1 || fields.Month > 12 || fields.Day < 1 ||
      fields.Day > MonthLength(fields.Year, fields.Month) || fields.Hour > 23 || fields.Minute > 59 ||
      fields.Second > 59) {
    return {};
  }
  return ReminderTime{true, AsUtc(fields)};
}

LocalDateTime ToLocalDateTime(time_t t) {
  struct tm fields {};
  localtime_r(&t, &fields);
  return LocalDateTime{fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                       fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

std::string FormatUtcTime(time_t t) {
  struct tm fields {};
  gmtime_r(&t, &fields);
  char text[32];
  const size_t n = strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
  return std::string(text, n);
}

TimeWindow GetTimeWindow(int32_t days, const TimeZoneRules* rules) {
  const time_t now = qvnx::sync::Now();
  time_t start = now;
  if (rules != nullptr) {
    const LocalDateTime local = ToLocalDateTime(now);
    // The machine's local clock reading is converted by the given rules; if they are refused, its
    // fields are used as UTC unchanged.
    if (!LocalTimeToUtc(rules, local, start)) start = AsUtc(local);
  }
  // Days are fixed spans of 86400 seconds, so across a daylight change the end falls at a
  // different local hour.
  const time_t end = start + static_cast<time_t>(days) * 86400;
  return TimeWindow{FormatUtcTime(start), FormatUtcTime(end)};
}
