#pragma once
// Message identifiers of the WCTP engine's events (texts in events/messages_wctp.inc): error type,
// 2000 (0xC00007D0) to 2026 (0xC00007EA). The engine keeps the identifier of its last failure as its
// error code and writes it into the page's work-file block.

#include <cstdint>

inline constexpr uint32_t kWctpEventBase = 0xC0000000u;  // severity bits of the engine's identifiers

constexpr uint32_t WctpEvent(uint32_t number) { return kWctpEventBase | number; }

inline constexpr uint32_t kEventWctpFirst = WctpEvent(2000);
inline constexpr uint32_t kEventWctpLast = WctpEvent(2026);
inline constexpr uint32_t kEventWctpServerRefused = WctpEvent(2021);  // a result code without a row
inline constexpr uint32_t kEventWctpNoResponse = WctpEvent(2022);     // no result code in the response
inline constexpr uint32_t kEventWctpOpenRequest = WctpEvent(2023);    // the request could not be formed
inline constexpr uint32_t kEventWctpSendRequest = WctpEvent(2024);    // the transfer failed (%4 its code)
inline constexpr uint32_t kEventWctpOpenSession = WctpEvent(2025);    // no HTTP session
inline constexpr uint32_t kEventWctpConnect = WctpEvent(2026);        // the server cannot be named
