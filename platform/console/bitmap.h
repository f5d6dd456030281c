#pragma once
// Images the snap-ins hand the console (image strips, icons, folder images): 32-bit pixels, row by
// row, 0xAARRGGBB. A strip of n images of size s is n*s pixels wide and s high. Pixels equal to a
// strip's mask colour are shown transparent.

#include <cstdint>
#include <vector>

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};
using HBITMAP = const Bitmap*;
using HICON = const Bitmap*;

// A COLORREF (0x00BBGGRR) as a pixel value 0xFFRRGGBB.
constexpr uint32_t ColorRefToPixel(uint32_t colorref) {
  return 0xFF000000u | ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}
