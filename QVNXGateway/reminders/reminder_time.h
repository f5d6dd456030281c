#pragma once
// Times of the calendar reminders: the UTC texts of the calendar search window, the server's ISO
// date-times, and the local-to-UTC conversion by a time zone's daylight-saving rules.
//
// A ReminderTime is an instant (seconds since 1970, UTC) with a valid/invalid status; it is shown in
// local time through the process's time zone (TZ, or /etc/localtime), which is where the current time
// zone's rules come from here: the C library applies them (localtime_r, mktime). LocalTimeToUtc also
// evaluates explicit rules of the system's time-zone record form itself (TimeZoneRules).
//
// Plain functions; safe on any thread (they read the clock of platform/sync and the C library's zone).

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

struct ReminderTime {
  bool Valid = false;
  time_t Time = 0;
  bool operator==(const ReminderTime&) const = default;
};

// A calendar date and time without a zone.
struct LocalDateTime {
  int Year = 1970;
  int Month = 1;  // 1-12
  int Day = 1;    // 1-31
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
};

// One transition of a time zone's rules: Month 0 means no rule. DayOfWeek 0-6 (Sunday = 0) with Day the
// occurrence of that weekday in the month (1-5, 5 = the last); DayOfWeek above 6 makes Day a fixed day.
struct TransitionRule {
  int Month = 0;
  int DayOfWeek = 0;
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
};

// A time zone: UTC = local + Bias (+ StandardBias or DaylightBias), in minutes.
struct TimeZoneRules {
  int32_t Bias = 0;
  TransitionRule StandardDate;
  int32_t StandardBias = 0;
  TransitionRule DaylightDate;
  int32_t DaylightBias = 0;
};

// -1, 0 or 1 as `date` lies before, at or after the transition `rule` of its year.
int CompareTransitionDate(const LocalDateTime& date, const TransitionRule& rule);

// The UTC instant of a local date-time. With `rules` they are evaluated as described above (false for
// a daylight rule without a standard rule, or an occurrence outside 1-5); without, the process's time
// zone decides through the C library (false when it cannot place the time).
bool LocalTimeToUtc(const TimeZoneRules* rules, const LocalDateTime& local, time_t& utc);

// "YYYY-MM-DDTHH:MM:SS" with any fraction or zone letter after it, taken as UTC. Invalid unless every
// field is made of digits and the date and time exist.
ReminderTime ParseIsoTime(std::string_view text);

// The local date-time of an instant in the process's time zone.
LocalDateTime ToLocalDateTime(time_t t);

// An instant written "%Y-%m-%dT%H:%M:%SZ" in UTC.
std::string FormatUtcTime(time_t t);

// The calendar search window: from now to `days` whole days later, both in UTC. Without `rules` the
// start is the clock's instant itself; with them, the local time now is converted by them (and taken
// unchanged when they are invalid, so the search is still sent).
struct TimeWindow {
  std::string Start;
  std::string End;
};
TimeWindow GetTimeWindow(int32_t days, const TimeZoneRules* rules = nullptr);
