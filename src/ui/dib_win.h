// An RGBA picture as a Windows bitmap.
#pragma once

#ifdef _WIN32
#include <cstdint>

#include "art/image.h"
#include "ui/gdi_objects_win.h"

namespace tv {

// A 32-bit top-down DIB section with the bytes B, G, R, A (alpha copied, not
// premultiplied); empty when the system refuses.
GdiObject<HBITMAP> makeDIB(const Image& picture);

// An empty 32-bit top-down DIB section of the given size and its pixel
// memory (B, G, R, A per pixel, rows without gaps); empty when the system
// refuses.
GdiObject<HBITMAP> makeBlankDIB(int width, int height, uint8_t** bits);

}  // namespace tv
#endif
