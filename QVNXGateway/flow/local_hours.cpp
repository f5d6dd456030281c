/*
 * Tests a time's local hour against the mask for its kind of day, and steps forward hourly to an
 * allowed one.
 */
#include "QVNXGateway/flow/local_hours.h"

namespace local_hours {

namespace {

// The last step looks 199 hours ahead, over eight days, so the search passes through a whole week.
constexpr int kMaxSteps = 200;
constexpr int kHourSeconds = 3600;

bool IsWeekend(const std::tm& tm) { return tm.tm_wday == 0 || tm.tm_wday == 6; }

bool HourBit(uint32_t mask, int hour) { return hour >= 0 && hour < 24 && ((mask >> hour) & 1u) != 0; }

}  // namespace

bool IsAllowed(time_t t, uint32_t weekdayMask, uint32_t weekendMask) {
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return true;
  return HourBit(IsWeekend(tm) ? weekendMask : weekdayMask, tm.tm_hour);
}

int64_t FindAllowedHour(time_t from, uint32_t weekdayMask, uint32_t weekendMask, bool startOfHour) {
  time_t t = from;
  for (int step = 0; step < kMaxSteps; ++step, t += kHourSeconds) {
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) return 0;
    if (!HourBit(IsWeekend(tm) ? weekendMask : weekdayMask, tm.tm_hour)) continue;
    if (!startOfHour) return static_cast<int64_t>(t);
    // Example: a match at 14:25:10 goes back 1510 seconds to 14:00:00.
    return static_cast<int64_t>(t) - tm.tm_min * 60 - tm.tm_sec;
  }
  return 0;
}

}  // namespace local_hours
