#pragma once
// The directory snap-in, whose nodes the device libraries extend.

#include "platform/com/guid.h"

namespace snapin {

inline constexpr CLSID CLSID_DirectorySnapin = {0xE355E538, 0x1C2E, 0x11D0, {0x8C, 0x37, 0x00, 0xC0, 0x4F, 0xD8, 0xFE, 0x93}};

}  // namespace snapin
