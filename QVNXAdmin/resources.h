#pragma once
// The library's images: the image strips of its nodes (bitmap 120, 16 pixels; bitmap 121, 32 pixels:
// image 0 the connector node, images 1 and 2 the queue rows), the about object's folder images
// (bitmaps 111 open folder, 112 and 113) and its icon 108. Made once per process; the mask colour
// 0x808000 marks transparent pixels.

#include "platform/console/bitmap.h"
#include "platform/console/mmc.h"

namespace qvnxadmin {

inline constexpr COLORREF kMaskColor = 0x808000;

enum ResourceId { IDI_SNAPIN = 108, IDB_FOLDER_OPEN = 111, IDB_FOLDER_16 = 112, IDB_FOLDER_32 = 113,
                  IDB_STRIP_16 = 120, IDB_STRIP_32 = 121 };

// The image of a resource id (null for an unknown id).
HBITMAP LoadBitmapResource(int id);

// Sets the two strips on an image list from index 0 and returns its answer.
[[nodiscard]] HRESULT SetImageStrips(IImageList* images);

}  // namespace qvnxadmin
