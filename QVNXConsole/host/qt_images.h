#pragma once
// Images of the console core as Qt icons.

#include <QIcon>
#include <QImage>

#include "platform/console/bitmap.h"

namespace qvnx::console {

QImage ToImage(const Bitmap* bitmap);
QIcon ToIcon(const Bitmap* bitmap);

}  // namespace qvnx::console
