// The picture of the main screen written to a PNG file every 2 seconds, so
// that the screen can be looked at from outside the program.
#pragma once

#include <cstdint>
#include <string>

#include "art/image.h"
#include "base/error.h"

namespace tv {

// An opaque RGBA picture from w × h pixels of B, G, R, A bytes (the layout
// of a 32-bit top-down DIB); the source alpha is dropped.
Image pictureFromBGRA(const uint8_t* bgra, int w, int h);

// The picture as PNG bytes (the encoder's default settings); empty when it
// cannot be encoded.
std::string encodePNG(const Image& picture);

// Encodes the picture as PNG into path + ".tmp", then renames that over
// path, so a reader of path always finds a complete picture.
Status writePNGReplacing(const Image& picture, const std::string& path);

#ifdef _WIN32
class GUI;

// One picture of the window into path; an error when nothing was written.
Status writeSnapshot(GUI& gui, const std::string& path);

// The snapshot task: every 2 seconds one picture into path, silently
// skipping any that fails. Never returns.
[[noreturn]] void snapshotLoop(GUI& gui, const std::string& path);
#endif

}  // namespace tv
