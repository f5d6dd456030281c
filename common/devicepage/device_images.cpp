/*
 * Draws the device pictures in code and hands them out by image id. They are made together on the
 * first call and shared by later ones.
 */
#include "common/devicepage/device_images.h"

namespace devicepage {

namespace {

struct Rect {
  int x, y, w, h;
  uint32_t argb;
};

// A pager on a 16 grid: body, display, text line and keys (plus a badge for the second icon).
Bitmap Draw(int scale, bool badge) {
  Bitmap b;
  b.width = b.height = 16 * scale;
  // Pixels that no rectangle covers keep the mask colour, which is what makes the background
  // transparent.
  b.pixels.assign(static_cast<size_t>(b.width) * b.height, ColorRefToPixel(kImageMask));
  const Rect rects[] = {{3, 1, 10, 14, 0xFF2F3540}, {5, 3, 6, 4, 0xFF9FE0A4}, {6, 4, 4, 1, 0xFF1E5B24},
                        {5, 9, 2, 2, 0xFFD0D4DC},   {9, 9, 2, 2, 0xFFD0D4DC},  {5, 12, 6, 1, 0xFFD0D4DC}};
  auto fill = [&](const Rect& r) {
    // At scale 2 the body {3, 1, 10, 14} fills x 6 to 25 and y 2 to 29.
    for (int y = r.y * scale; y < (r.y + r.h) * scale; ++y) {
      for (int x = r.x * scale; x < (r.x + r.w) * scale; ++x) b.pixels[static_cast<size_t>(y) * b.width + x] = r.argb;
    }
  };
  for (const Rect& r : rects) fill(r);
  if (badge) fill({11, 11, 4, 4, 0xFF2E6FD0});
  return b;
}

}  // namespace

HBITMAP LoadDeviceImage(int id) {
  // Static, so the returned pointers stay valid after the call; callers share them and must not
  // free them.
  static const Bitmap small = Draw(1, false);
  static const Bitmap large = Draw(2, false);
  static const Bitmap data_icon = Draw(2, true);
  switch (id) {
    case IDB_DEVICE_16: return &small;
    case IDB_DEVICE_32:
    case IDI_RECIPMGMT: return &large;
    case IDI_RECIPDATA: return &data_icon;
    default: return nullptr;
  }
}

}  // namespace devicepage
