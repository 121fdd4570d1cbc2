// The accent colours as the painter takes them.
#pragma once

#include <cstdint>

#include "art/accent.h"
#include "ui/device.h"

namespace tv {

// 0x00RRGGBB to 0x00BBGGRR: red and blue exchanged.
constexpr Colour accentColour(uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

}  // namespace tv
