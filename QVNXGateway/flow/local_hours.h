#pragma once
// Delivery hours in local time: each device has two HourMasks (bit h allows the local hour h), one for
// Monday to Friday and one for Saturday and Sunday. The local time follows the process's time zone
// (TZ). Plain functions; safe on any thread.

#include <cstdint>
#include <ctime>

namespace local_hours {

// Whether the local hour of `t` is allowed by the mask of its day (the weekend mask on Saturday and
// Sunday).
bool IsAllowed(time_t t, uint32_t weekdayMask, uint32_t weekendMask);

// Looks from `from` hour by hour (t, t + 3600, ...; at most 200 steps) for the first t whose local
// hour is allowed. Returns that t, or 0 when none is found. With `startOfHour` the result is that t
// minus the minutes and seconds of its local time (so during an allowed hour it lies before `from`).
int64_t FindAllowedHour(time_t from, uint32_t weekdayMask, uint32_t weekendMask, bool startOfHour);

}  // namespace local_hours
