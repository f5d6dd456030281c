#pragma once
// Helpers of the message-flow tests: a fixed time zone and local times.

#include <ctime>
#include <string>

namespace flow_test {

// Sets TZ for the life of the object ("EST5": five hours behind UTC, no daylight saving).
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz = "EST5");
  ~ScopedTimeZone();

 private:
  std::string previous_;
  bool hadPrevious_ = false;
};

// The time of a local date and time in the current time zone.
time_t LocalTime(int year, int month, int day, int hour, int minute, int second = 0);

}  // namespace flow_test
