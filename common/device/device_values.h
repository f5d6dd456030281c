#pragma once
// Small values shared by the device texts: the DeviceFeatures bits, the HourMask and the two number
// readings the texts use. Plain functions, no state; safe on any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace device {

// DeviceFeatures: the message options of a device, written in decimal.
enum DeviceFeature : int32_t {
  kSendCounter = 1,  // the running counter in front of the first page
  kSendFrom = 2,
  kSendSubject = 4,
  kSendBody = 8,
};

// HourMask: bit n allows hour n of the day (bit 0 = midnight to 1 am); bits 24-31 are unused.
inline constexpr uint32_t kAllHours = 0xffffff;

// A field read as decimal: leading blanks, an optional sign, the digits up to the first other
// character; 0 when there are none; saturates at the 32-bit limits.
int32_t ReadDecimal(std::string_view text);

// A field read as hexadecimal: leading blanks, an optional "0x", the hex digits up to the first other
// character (either case); 0 when there are none; 0xFFFFFFFF when the value does not fit 32 bits.
uint32_t ReadHex(std::string_view text);

// An HourMask as the texts hold it: read with ReadHex, written in lowercase hexadecimal without leading
// zeros ("%lx"): every hour gives "ffffff", none gives "0".
inline uint32_t ParseHourMask(std::string_view text) { return ReadHex(text); }
std::string FormatHourMask(uint32_t mask);

// Whether `mask` allows `hour` (0-23); any other hour is not allowed.
bool HourAllowed(uint32_t mask, int hour);

}  // namespace device
