#pragma once
// The images of the device snap-in libraries' about objects: bitmap 125 (16 x 16, small and small open
// image), bitmap 126 (32 x 32, large image) and the icons 108 (recipient management) and 128
// (recipient data). A pager drawn on a transparent background (mask colour 0x808000). Made once per
// library and kept for its life.

#include "platform/console/mmc.h"

namespace devicepage {

inline constexpr COLORREF kImageMask = 0x808000;
enum DeviceImageId { IDI_RECIPMGMT = 108, IDI_RECIPDATA = 128, IDB_DEVICE_16 = 125, IDB_DEVICE_32 = 126 };

// Null for an unknown id.
HBITMAP LoadDeviceImage(int id);

}  // namespace devicepage
