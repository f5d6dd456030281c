/*
 * Gives tests a known local time: the guard sets TZ and later restores the former value, or its
 * absence, while LocalTime converts calendar fields in the zone then in force.
 */
#include "QVNXGateway/flow/tests/flow_test_support.h"

#include <cstdlib>

namespace flow_test {

ScopedTimeZone::ScopedTimeZone(const char* tz) {
  if (const char* old = std::getenv("TZ")) {
    // Copied, because setenv may invalidate the pointer from getenv.
    previous_ = old;
    hadPrevious_ = true;
  }
  setenv("TZ", tz, 1);
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (hadPrevious_) {
    setenv("TZ", previous_.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Lets mktime decide whether daylight saving applies.
  tm.tm_isdst = -1;
  return mktime(&tm);
}

}  // namespace flow_test
