#pragma once
// The console's own 16-pixel images for its nodes (index as HostImage gives it).

#include "platform/console/bitmap.h"

namespace qvnx::console {

const Bitmap* HostImageBitmap(int index);

}  // namespace qvnx::console
