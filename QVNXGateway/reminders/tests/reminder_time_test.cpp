// Time-zone rules, the server's ISO times and the search window.

#include <gtest/gtest.h>

#include "QVNXGateway/reminders/reminder_time.h"
#include "QVNXGateway/reminders/tests/reminder_fixture.h"
#include "platform/sync/clock.h"

namespace {

using reminder_test::Utc;

// Daylight time from the last Sunday of March at 01:00 to the last Sunday of October at 02:00.
constexpr TimeZoneRules kLondon{0, {10, 0, 5, 2, 0}, 0, {3, 0, 5, 1, 0}, -60};
// Southern hemisphere: daylight from the first Sunday of October 02:00 to the first Sunday of April 03:00.
constexpr TimeZoneRules kSydney{-600, {4, 0, 1, 3, 0}, 0, {10, 0, 1, 2, 0}, -60};
// Fixed days: daylight from 21 March to 21 September, at midnight.
constexpr TimeZoneRules kFixedDays{-120, {9, 7, 21, 0, 0}, 0, {3, 7, 21, 0, 0}, -60};

// Biases are minutes added to local time to get UTC: the zone's bias plus that of the season in
// force. London in July gives 12:00 + 0 - 60 = 11:00, Sydney in January 12:00 - 600 - 60 = 01:00.
// The changes are given in wall-clock time, so 01:59:59 on 27 October still counts as daylight
// (00:59:59 UTC) while 02:00 is standard (02:00 UTC).
TEST(LocalTimeToUtc, EvaluatesTheZoneRules) {
  // Empty transition rules switch the seasons off, so the -60 is not applied: 12:00 + 300 minutes
  // is 17:00 UTC.
  constexpr TimeZoneRules kNoDaylight{300, {}, 0, {}, -60};
  // A weekday occurrence runs from 1 to 5, where 5 means the last one in the month. The values 0
  // here and 6 below must make the conversion fail, not pick a season.
  constexpr TimeZoneRules kBadStandardOccurrence{0, {10, 0, 0, 2, 0}, 0, {3, 0, 5, 1, 0}, -60};
  constexpr TimeZoneRules kBadDaylightOccurrence{0, {10, 0, 5, 2, 0}, 0, {3, 0, 6, 1, 0}, -60};
  // The two rules are needed as a pair, since one alone does not bound the daylight period.
  constexpr TimeZoneRules kDaylightWithoutStandard{0, {}, 0, {3, 0, 5, 1, 0}, -60};
  struct Case {
    const char* label;
    const TimeZoneRules& rules;
    LocalDateTime local;
    bool ok;
    time_t want;
  } const cases[] = {
      {"july is daylight", kLondon, {2024, 7, 15, 12, 0, 0}, true, Utc(2024, 7, 15, 11, 0)},
      {"january is standard", kLondon, {2024, 1, 15, 12, 0, 0}, true, Utc(2024, 1, 15, 12, 0)},
      {"just before the spring change", kLondon, {2024, 3, 31, 0, 59, 59}, true, Utc(2024, 3, 31, 0, 59, 59)},
      {"at the spring change", kLondon, {2024, 3, 31, 1, 0, 0}, true, Utc(2024, 3, 31, 0, 0)},
      {"just before the autumn change", kLondon, {2024, 10, 27, 1, 59, 59}, true, Utc(2024, 10, 27, 0, 59, 59)},
      {"at the autumn change", kLondon, {2024, 10, 27, 2, 0, 0}, true, Utc(2024, 10, 27, 2, 0)},
      {"the week before the last sunday", kLondon, {2024, 10, 20, 12, 0, 0}, true, Utc(2024, 10, 20, 11, 0)},
      {"southern summer", kSydney, {2024, 1, 15, 12, 0, 0}, true, Utc(2024, 1, 15, 1, 0)},
      {"southern winter", kSydney, {2024, 7, 15, 12, 0, 0}, true, Utc(2024, 7, 15, 2, 0)},
      {"fixed day, inside", kFixedDays, {2024, 6, 1, 12, 0, 0}, true, Utc(2024, 6, 1, 9, 0)},
      {"fixed day, before", kFixedDays, {2024, 3, 20, 23, 0, 0}, true, Utc(2024, 3, 20, 21, 0)},
      {"no daylight rule: zone bias alone", kNoDaylight, {2024, 7, 15, 12, 0, 0}, true, Utc(2024, 7, 15, 17, 0)},
      {"standard occurrence 0", kBadStandardOccurrence, {2024, 7, 15, 12, 0, 0}, false, 0},
      {"daylight occurrence 6", kBadDaylightOccurrence, {2024, 7, 15, 12, 0, 0}, false, 0},
      {"daylight rule without standard rule", kDaylightWithoutStandard, {2024, 7, 15, 12, 0, 0}, false, 0},
  };
  for (const Case& c : cases) {
    time_t got = 0;
    EXPECT_EQ(LocalTimeToUtc(&c.rules, c.local, got), c.ok) << c.label;
    // Comparing formatted times makes a failure show readable dates instead of second counts.
    if (c.ok) {
      EXPECT_EQ(FormatUtcTime(got), FormatUtcTime(c.want)) << c.label;
    }
  }
}

// A null rules pointer selects the process's zone, so TZ has to be set before the calls. In the TZ
// text, M3.5.0/1 is the last Sunday of March at 01:00; M10.5.0 names no hour and so means 02:00.
TEST(LocalTimeToUtc, TheCurrentZoneComesFromTheCLibrary) {
  // The same rules as kLondon, as a POSIX TZ text (needs no time-zone database).
  reminder_test::ScopedTimeZone zone("GMT0BST,M3.5.0/1,M10.5.0");
  time_t got = 0;
  ASSERT_TRUE(LocalTimeToUtc(nullptr, {2024, 7, 15, 12, 0, 0}, got));
  EXPECT_EQ(got, Utc(2024, 7, 15, 11, 0));
  ASSERT_TRUE(LocalTimeToUtc(nullptr, {2024, 1, 15, 12, 0, 0}, got));
  EXPECT_EQ(got, Utc(2024, 1, 15, 12, 0));
}

// The rule is placed in the year of the given date and compared down to the second. Weekdays count
// from Sunday as 0; a weekday of 7 turns the third number into a day of the month, as in 21 March.
TEST(CompareTransitionDate, OccurrencesAndMonthLengths) {
  struct Case {
    const char* label;
    LocalDateTime date;
    TransitionRule rule;
    int want;
  } const cases[] = {
      {"earlier month", {2024, 2, 28, 0, 0, 0}, {3, 0, 5, 1, 0}, -1},
      {"later month", {2024, 4, 1, 0, 0, 0}, {3, 0, 5, 1, 0}, 1},
      // February 2024 has four Sundays (4, 11, 18, 25): the fifth is the fourth.
      {"leap february, fifth sunday is the 25th", {2024, 2, 25, 0, 0, 0}, {2, 0, 5, 0, 0}, 0},
      {"leap february, a second before", {2024, 2, 24, 23, 59, 59}, {2, 0, 5, 0, 0}, -1},
      // Thursdays of February 2024: 1, 8, 15, 22, 29 (the leap day is the fifth).
      {"leap february, fifth thursday is the 29th", {2024, 2, 29, 0, 0, 0}, {2, 4, 5, 0, 0}, 0},
      {"plain february, fifth thursday is the 23rd", {2023, 2, 23, 0, 0, 0}, {2, 4, 5, 0, 0}, 0},
      {"second sunday of march", {2024, 3, 10, 2, 0, 0}, {3, 0, 2, 2, 0}, 0},
      {"after the rule's hour", {2024, 3, 10, 2, 0, 1}, {3, 0, 2, 2, 0}, 1},
      {"fixed day", {2024, 3, 21, 0, 0, 0}, {3, 7, 21, 0, 0}, 0},
  };
  // The test expects exactly -1, 0 or 1, not merely a negative or positive result.
  for (const Case& c : cases) EXPECT_EQ(CompareTransitionDate(c.date, c.rule), c.want) << c.label;
}

// The fraction and the Z may be absent, and the time is still read as UTC. Date and time must both
// be there and be real: 29 February passes in 2024 but not in 2023, and hour 24 is refused.
TEST(ParseIsoTime, ReadsTheServersTimesAsUtc) {
  struct Case {
    const char* text;
    bool valid;
    time_t want;
  } const cases[] = {
      {"2024-03-10T14:30:00.000Z", true, Utc(2024, 3, 10, 14, 30)},
      {"2024-03-10T14:30:05", true, Utc(2024, 3, 10, 14, 30, 5)},
      {"2024-02-29T23:59:59Z", true, Utc(2024, 2, 29, 23, 59, 59)},
      {"2023-02-29T10:00:00Z", false, 0},
      {"2024-13-01T10:00:00Z", false, 0},
      {"2024-03-10T24:00:00Z", false, 0},
      {"2024-03-1XT10:00:00Z", false, 0},
      {"2024-03-10", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    const ReminderTime got = ParseIsoTime(c.text);
    EXPECT_EQ(got.Valid, c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(got.Time, c.want) << c.text;
    }
  }
}

// The window begins with the local time, 17:13:20 in EST5, which the rules turn back into UTC by
// adding 300 minutes: 22:13:20.
TEST(GetTimeWindow, StartsNowInUtcAndLooksAheadWholeDays) {
  reminder_test::ScopedTimeZone zone("EST5");
  qvnx::sync::FakeClock clock(Utc(2023, 11, 14, 22, 13, 20));
  // Declared after the clock it points to, so it is destroyed first and the clock outlives its
  // use.
  qvnx::sync::ScopedClock use(&clock);
  constexpr TimeZoneRules kEastern{300, {}, 0, {}, 0};
  // Occurrence 0 makes the conversion fail, so the window keeps 17:13:20 and still writes it with
  // a Z.
  constexpr TimeZoneRules kInvalid{300, {11, 0, 0, 2, 0}, 0, {3, 0, 2, 2, 0}, -60};
  struct Case {
    const char* label;
    const TimeZoneRules* rules;
    int32_t days;
    const char* start;
    const char* end;
  } const cases[] = {
      {"current zone", nullptr, 10, "2023-11-14T22:13:20Z", "2023-11-24T22:13:20Z"},
      {"given rules", &kEastern, 1, "2023-11-14T22:13:20Z", "2023-11-15T22:13:20Z"},
      {"invalid rules: local time unchanged", &kInvalid, 10, "2023-11-14T17:13:20Z", "2023-11-24T17:13:20Z"},
  };
  for (const Case& c : cases) {
    const TimeWindow window = GetTimeWindow(c.days, c.rules);
    EXPECT_EQ(window.Start, c.start) << c.label;
    EXPECT_EQ(window.End, c.end) << c.label;
  }
}

}  // namespace
