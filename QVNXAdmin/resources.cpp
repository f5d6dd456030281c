/*
 * Draws the library's images in code from filled rectangles on a 16 by 16 grid, at scale 1 for 16
 * pixels and scale 2 for 32. The first call of LoadBitmapResource builds all the bitmaps, and
 * later calls hand out pointers to the same ones. They are static and stay owned here, so a caller
 * must not free or change them.
 */
#include "QVNXAdmin/resources.h"

namespace qvnxadmin {

namespace {

// The mask colour in the pixel format of Bitmap. A canvas starts filled with it, so whatever no
// rectangle covers stays transparent.
constexpr uint32_t kMask = ColorRefToPixel(kMaskColor);

struct Canvas {
  Bitmap b;
  Canvas(int w, int h) {
    b.width = w;
    b.height = h;
    b.pixels.assign(static_cast<size_t>(w) * h, kMask);
  }
  // Fills the rectangle (x, y, w, h), scaled by `s`, offset by `ox` pixels.
  void Fill(int ox, int s, int x, int y, int w, int h, uint32_t argb) {
    // The rectangle is in grid units, while `ox` is already in pixels. With s = 2, x = 2 and w =
    // 12 the columns 4 to 27 are filled, then shifted by `ox`. The test inside cuts off at the
    // right and bottom edges, without which a wide rectangle would run on into the next row; the
    // coordinates must not be negative.
    for (int yy = y * s; yy < (y + h) * s; ++yy) {
      for (int xx = x * s; xx < (x + w) * s; ++xx) {
        if (xx + ox < b.width && yy < b.height) b.pixels[static_cast<size_t>(yy) * b.width + xx + ox] = argb;
      }
    }
  }
};

// Image 0: a pager; 1: an active call (green arrow); 2: a waiting call (amber bar). Drawn on a 16 grid.
void DrawStripImage(Canvas& c, int index, int s) {
  // Image 2 at scale 2 begins at pixel column 64. Later fills lie over earlier ones, so their
  // order is part of the drawing.
  const int ox = index * 16 * s;
  switch (index) {
    case 0:
      c.Fill(ox, s, 2, 1, 12, 14, 0xFF3A3F4A);
      c.Fill(ox, s, 4, 3, 8, 5, 0xFF8FD694);
      c.Fill(ox, s, 5, 4, 5, 1, 0xFF1E5B24);
      c.Fill(ox, s, 5, 6, 3, 1, 0xFF1E5B24);
      c.Fill(ox, s, 4, 10, 2, 2, 0xFFD0D4DC);
      c.Fill(ox, s, 7, 10, 2, 2, 0xFFD0D4DC);
      c.Fill(ox, s, 10, 10, 2, 2, 0xFFD0D4DC);
      break;
    case 1:
      c.Fill(ox, s, 2, 6, 8, 4, 0xFF2E9E44);
      c.Fill(ox, s, 10, 4, 2, 8, 0xFF2E9E44);
      c.Fill(ox, s, 12, 6, 2, 4, 0xFF2E9E44);
      break;
    default:
      c.Fill(ox, s, 3, 3, 10, 10, 0xFFE0A526);
      c.Fill(ox, s, 7, 5, 2, 4, 0xFF5A3E00);
      c.Fill(ox, s, 7, 9, 3, 1, 0xFF5A3E00);
      break;
  }
}

// Three images side by side: 48 by 16 pixels at scale 1, 96 by 32 at scale 2.
Bitmap MakeStrip(int s) {
  Canvas c(3 * 16 * s, 16 * s);
  for (int i = 0; i < 3; ++i) DrawStripImage(c, i, s);
  return c.b;
}

Bitmap MakeFolder(int s, bool open) {
  Canvas c(16 * s, 16 * s);
  c.Fill(0, s, 1, 3, 6, 2, 0xFFC89B2C);
  c.Fill(0, s, 1, 4, 14, 10, 0xFFE8C15A);
  if (open) c.Fill(0, s, 3, 7, 12, 7, 0xFFF3D98A);
  c.Fill(0, s, 6, 7, 5, 4, 0xFF3A3F4A);
  c.Fill(0, s, 7, 8, 3, 1, 0xFF8FD694);
  return c.b;
}

}  // namespace

HBITMAP LoadBitmapResource(int id) {
  static const Bitmap strip16 = MakeStrip(1);
  static const Bitmap strip32 = MakeStrip(2);
  static const Bitmap folder_open = MakeFolder(1, true);
  static const Bitmap folder16 = MakeFolder(1, false);
  static const Bitmap folder32 = MakeFolder(2, false);
  switch (id) {
    case IDB_STRIP_16: return &strip16;
    case IDB_STRIP_32: return &strip32;
    case IDB_FOLDER_OPEN: return &folder_open;
    case IDB_FOLDER_16: return &folder16;
    case IDB_FOLDER_32:
    case IDI_SNAPIN: return &folder32;
    default: return nullptr;
  }
}

HRESULT SetImageStrips(IImageList* images) {
  if (images == nullptr) return E_POINTER;
  return images->ImageListSetStrip(LoadBitmapResource(IDB_STRIP_16), LoadBitmapResource(IDB_STRIP_32), 0,
                                   kMaskColor);
}

}  // namespace qvnxadmin
