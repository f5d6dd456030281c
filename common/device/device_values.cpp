/*
 * Thin wrappers over the platform's number helpers, plus the hour test on a mask.
 */
#include "common/device/device_values.h"

#include "platform/base/strings.h"

namespace device {

int32_t ReadDecimal(std::string_view text) { return qvnx::base::AtoI32(text); }

uint32_t ReadHex(std::string_view text) { return qvnx::base::StrToUL32(text, 16); }

std::string FormatHourMask(uint32_t mask) { return qvnx::base::HexLower(mask); }

bool HourAllowed(uint32_t mask, int hour) {
  // Must come before the shift, which is undefined for negative counts or 32 and above.
  if (hour < 0 || hour > 23) return false;
  return ((mask >> hour) & 1u) != 0;
}

}  // namespace device
