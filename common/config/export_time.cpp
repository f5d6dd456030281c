/*
 * Converts an hour and minute to a local time on a fixed day and back, with 0 meaning off in both
 * directions.
 */
#include "common/config/export_time.h"

namespace config {

time_t MakeAutoExportTime(int32_t hour, int32_t minute) {
  if (hour < 0 || minute < 0) return 0;
  struct tm t = {};
  t.tm_year = 100;  // 2000
  t.tm_mon = 0;
  t.tm_mday = 1;
  t.tm_hour = hour;
  t.tm_min = minute;
  // A negative value makes mktime find out from the local zone whether daylight saving applies.
  t.tm_isdst = -1;
  time_t made = mktime(&t);
  return made == static_cast<time_t>(-1) ? 0 : made;
}

bool SplitAutoExportTime(time_t time, int32_t& hour, int32_t& minute) {
  if (time == 0) return false;
  struct tm t = {};
  if (localtime_r(&time, &t) == nullptr) {
    hour = minute = -1;
  } else {
    hour = t.tm_hour;
    minute = t.tm_min;
  }
  return true;
}

}  // namespace config
