// An RGBA picture as the pictures of art/ produce it.
#pragma once

#include <cstdint>
#include <vector>

namespace tv {

// w × h pixels, 4 bytes each in the order R, G, B, A, rows from top to
// bottom with no gaps between them.
struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
};

}  // namespace tv
