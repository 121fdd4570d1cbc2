// An RGBA picture as a Windows bitmap.
#pragma once

#ifdef _WIN32
#include "art/image.h"
#include "ui/win_handles.h"

namespace tv {

// A 32-bit top-down DIB section with the bytes B, G, R, A (alpha copied, not
// premultiplied); null when the system refuses. The caller deletes it.
HBITMAP makeDIB(const Image& picture);

}  // namespace tv
#endif
