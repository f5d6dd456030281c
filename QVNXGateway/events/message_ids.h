#pragma once
// Message identifiers of the service's own events (severity in the two top bits: 01 informational,
// 11 error; the event id is the low 16 bits). The engines' identifiers are listed with their texts in
// messages_<engine>.inc (see message_table.cpp).

#include <cstdint>

inline constexpr uint32_t kEventText = 0xC00003E9;             // 1001 "%1": traces, notices, single texts
inline constexpr uint32_t kEventServiceStarting = 0x40000409;  // 1033 (%1 product name, %2 version)
inline constexpr uint32_t kEventServiceStarted = 0x4000040A;   // 1034
inline constexpr uint32_t kEventServiceStopping = 0x4000040B;  // 1035
inline constexpr uint32_t kEventServiceStopped = 0x4000040C;   // 1036
inline constexpr uint32_t kEventServiceRunning = 0x4000040D;   // 1037 (heartbeat)
inline constexpr uint32_t kEventRequestsQueued = 0x4000040E;   // 1038 (in the table, not written)
