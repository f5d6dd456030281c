#pragma once
// Trace categories: the bits of the debug mask (registry value "Debug" of the service's Parameters
// key). Each class that traces passes its own category to TraceEvent.

#include <cstdint>

inline constexpr uint32_t kTraceAlways = 0;           // written whatever the mask
inline constexpr uint32_t kTraceTap = 1;              // TAP and DTMF engine
inline constexpr uint32_t kTraceTapDetail = 2;        // TAP and DTMF engine, detail
inline constexpr uint32_t kTraceDispatcher = 4;       // call dispatcher and call threads
inline constexpr uint32_t kTraceModemPool = 16;       // modem pool
inline constexpr uint32_t kTraceCallList = 32;        // call list and device address parsing
inline constexpr uint32_t kTraceMessageList = 64;     // message list
inline constexpr uint32_t kTraceSnpp = 128;           // SNPP engine and TLS socket
inline constexpr uint32_t kTraceMessageLog = 256;     // message log
inline constexpr uint32_t kTraceService = 512;        // service process, logon, main worker, gateway link
inline constexpr uint32_t kTraceWctp = 1024;          // WCTP engine
inline constexpr uint32_t kTraceSmpp = 2048;          // SMPP engine
inline constexpr uint32_t kTraceSmtp = 4096;          // SMTP engine
inline constexpr uint32_t kTraceReminders = 8192;     // calendar reminders
