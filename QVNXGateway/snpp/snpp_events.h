#pragma once
// Message identifiers of the SNPP engine's events (texts in events/messages_snpp.inc), with the
// insertion strings CPageEngineSNPP::ReportError gives each. The engine keeps the identifier of its last
// failure as its error code and hands it to the work file as the page's result.

#include <cstdint>

inline constexpr uint32_t kEventSnppSocket = 0xC0000BB8;        // 3000 socket not made: system error
inline constexpr uint32_t kEventSnppNoAnswer = 0xC0000BB9;      // 3001 connect timed out: host, port
inline constexpr uint32_t kEventSnppRefused = 0xC0000BBA;       // 3002 connect refused: host, port, error
inline constexpr uint32_t kEventSnppConnect = 0xC0000BBB;       // 3003 other connect failure: host, port, error
inline constexpr uint32_t kEventSnppGreeting = 0xC0000BBC;      // 3004 greeting refused: reply text
inline constexpr uint32_t kEventSnppPin = 0xC0000BBD;           // 3005 PAGE / MSTA refused: PIN, host, port, reply
inline constexpr uint32_t kEventSnppMessage = 0xC0000BBE;       // 3006 MESS / MCRE refused: PIN, host, port, reply
inline constexpr uint32_t kEventSnppSend = 0xC0000BBF;          // 3007 SEND refused: PIN, host, port, reply
inline constexpr uint32_t kEventSnppNoResponse = 0xC0000BC0;    // 3008 no reply: PIN, host, port
inline constexpr uint32_t kEventSnppLogin = 0xC0000BC1;         // 3009 LOGI refused: PIN, host, port, reply
inline constexpr uint32_t kEventSnppCertExpired = 0xC0000BC2;   // 3010 server certificate expired: PIN, host, port
