/*
 * Paints the node icons from coloured rectangles in code, so no image files are needed. The images
 * are made once and handed out by index.
 */
#include "QVNXConsole/core/host_images.h"

#include <vector>

namespace qvnx::console {

namespace {

struct Rect {
  int x, y, w, h;
  uint32_t argb;
};

// Pixels start at 0, fully transparent, and later rectangles cover earlier ones. {1, 2, 14, 12}
// fills columns 1 to 14 and rows 2 to 13. Only the right and lower edges are clipped, so x and y
// must not be negative.
Bitmap Draw(std::initializer_list<Rect> rects) {
  Bitmap b;
  b.width = b.height = 16;
  b.pixels.assign(256, 0);
  for (const Rect& r : rects) {
    for (int y = r.y; y < r.y + r.h && y < 16; ++y) {
      for (int x = r.x; x < r.x + r.w && x < 16; ++x) b.pixels[y * 16 + x] = r.argb;
    }
  }
  return b;
}

// The order is the index used by the image column of kKinds in host_nodes.cpp; a new image belongs
// at the end.
std::vector<Bitmap> MakeImages() {
  const uint32_t folder = 0xFFE8C15A, folder_dark = 0xFFC89B2C, blue = 0xFF3B6FB6, grey = 0xFF5A6270;
  return {
      Draw({{1, 2, 14, 12, grey}, {2, 3, 12, 8, 0xFFBFD7F2}, {5, 12, 6, 2, grey}}),              // 0 root
      Draw({{1, 3, 6, 2, folder_dark}, {1, 4, 14, 10, folder}}),                                // 1 folder
      Draw({{2, 1, 12, 14, blue}, {4, 3, 3, 3, 0xFFFFFFFF}, {9, 3, 3, 3, 0xFFFFFFFF},
            {4, 8, 3, 3, 0xFFFFFFFF}, {9, 8, 3, 3, 0xFFFFFFFF}}),                                // 2 organisation
      Draw({{1, 3, 6, 2, folder_dark}, {1, 4, 14, 10, folder}, {4, 8, 8, 2, grey}, {7, 6, 2, 6, grey}}),  // 3 connectors
      Draw({{1, 5, 14, 6, 0xFF2E9E44}, {3, 3, 10, 10, 0xFF2E9E44}, {5, 5, 6, 6, 0xFFDFF5E3}}),  // 4 domain
      Draw({{1, 3, 6, 2, folder_dark}, {1, 4, 14, 10, folder}, {6, 6, 4, 6, blue}}),           // 5 organizational unit
      Draw({{5, 1, 6, 6, 0xFFE0B48A}, {3, 8, 10, 7, blue}}),                                    // 6 contact
  };
}

}  // namespace

const Bitmap* HostImageBitmap(int index) {
  // Built on the first call and never changed afterwards, so the returned pointers stay valid.
  static const std::vector<Bitmap> images = MakeImages();
  if (index < 0 || index >= static_cast<int>(images.size())) return nullptr;
  return &images[index];
}

}  // namespace qvnx::console
