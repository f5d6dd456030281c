#pragma once
// Message identifiers of the TAP and DTMF engine's events (texts in events/messages_tap.inc). The
// engine's steps return these full identifiers as their failure codes; the work-file appenders take
// them as they are.

#include <cstdint>

inline constexpr uint32_t kEventTapPortNotOpen = 0xC00003F2;     // 1010 no open port (not in the log)
inline constexpr uint32_t kEventTapNoDialtone = 0xC00003F3;      // 1011 no dial tone (%2 port, %3 command)
inline constexpr uint32_t kEventTapBusy = 0xC00003F4;            // 1012 the number is busy
inline constexpr uint32_t kEventTapNoAnswer = 0xC00003F5;        // 1013 no "CONNECT"
inline constexpr uint32_t kEventTapNoModem = 0xC00003F6;         // 1014 in the table, never reported
inline constexpr uint32_t kEventTapNoPrompt = 0xC00003F7;        // 1015 no login prompt
inline constexpr uint32_t kEventTapNotReady = 0xC00003F8;        // 1016 in the table, never reported
inline constexpr uint32_t kEventTapNoAck = 0xC00003F9;           // 1017 block not acknowledged (%2 PIN)
inline constexpr uint32_t kEventTapWriteError = 0xC00003FA;      // 1018 in the table, never reported
inline constexpr uint32_t kEventTapLoginRefused = 0xC00003FB;    // 1019 login not accepted
inline constexpr uint32_t kEventTapNoGoAhead = 0xC00003FC;       // 1020 no go-ahead
inline constexpr uint32_t kEventTapChecksum = 0xC00003FD;        // 1021 NAK after 3 sends (%2 PIN)
inline constexpr uint32_t kEventTapRefused = 0xC00003FE;         // 1022 RS after 3 sends (%2 PIN)
// The modem pool's "could not be opened" (1009): what SendNumeric gives a page without a port; like
// 1010 it is never written to the event log by the engine.
inline constexpr uint32_t kEventTapPortMissing = 0xC00003F1;
