/*
 * Copies a core bitmap pixel by pixel into a Qt image or icon; a null or empty bitmap gives a null
 * one.
 */
#include "QVNXConsole/host/qt_images.h"

#include <QPixmap>

namespace qvnx::console {

QImage ToImage(const Bitmap* b) {
  if (b == nullptr || b->width <= 0 || b->height <= 0) return QImage();
  QImage image(b->width, b->height, QImage::Format_ARGB32);
  for (int y = 0; y < b->height; ++y) {
    // Pixels lie row by row: at width 16, x 3, y 2 is index 35.
    for (int x = 0; x < b->width; ++x) image.setPixel(x, y, b->pixels[static_cast<size_t>(y) * b->width + x]);
  }
  return image;
}

QIcon ToIcon(const Bitmap* b) {
  QImage image = ToImage(b);
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

}  // namespace qvnx::console
