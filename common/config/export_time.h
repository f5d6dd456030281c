#pragma once
// The daily device export time of the connector configuration (lines 25 and 26): an hour and a minute,
// held as the local calendar time of 1 January 2000 at hour:minute:00, or 0 when the export is off. Only
// its time of day matters to the dispatcher. An hour or minute out of range carries over into the next
// unit (minute 75 is a quarter past the next hour), as the C runtime's mktime does; whether daylight
// saving applies is left to the local time-zone rules.

#include <cstdint>
#include <ctime>

namespace config {

// 0 (off) when either value is negative or the local time cannot be computed.
time_t MakeAutoExportTime(int32_t hour, int32_t minute);

// The local hour (0-23) and minute of an export time. False when `time` is 0 (off); both -1 when the
// local time cannot be computed.
bool SplitAutoExportTime(time_t time, int32_t& hour, int32_t& minute);

}  // namespace config
