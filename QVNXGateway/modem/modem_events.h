#pragma once
// Message identifiers of the modem pool's events (texts in events/messages_modem.inc). The pool's
// operations return the event id (the low 16 bits) as their failure code.

#include <cstdint>

inline constexpr uint32_t kEventModemGetState = 0xC00003EA;     // 1002 state of the port not readable
inline constexpr uint32_t kEventModemSetState = 0xC00003EB;     // 1003 state of the port not writable
inline constexpr uint32_t kEventModemWrite = 0xC00003EC;        // 1004 in the table, never reported
inline constexpr uint32_t kEventModemNoResponse = 0xC00003ED;   // 1005 no "OK" to the init string
inline constexpr uint32_t kEventModemInitError = 0xC00003EE;    // 1006 "ERROR" to the init string
inline constexpr uint32_t kEventModemNoPort = 0xC00003EF;       // 1007 the port does not exist
inline constexpr uint32_t kEventModemPortInUse = 0xC00003F0;    // 1008 held by another program
inline constexpr uint32_t kEventModemOpenFailed = 0xC00003F1;   // 1009 other open failure (%2 code)

// The event id of a message identifier.
constexpr uint32_t ModemEventId(uint32_t message_id) { return message_id & 0xFFFF; }
