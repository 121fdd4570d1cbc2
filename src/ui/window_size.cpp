/*
 * Converts screen DPI and scale into device-pixel sizes; the client area goes through toDevice,
 * while icons are cut, so 15 at 1.25 gives 18.
 */
#include "ui/window_size.h"

#include "ui/painter.h"

namespace tv {

double scaleForDPI(int dpi) {
  const double scale = dpi / 96.0;
  return scale < 1 ? 1 : scale;
}

PixelSize clientSize(double scale) {
  return {toDevice(kLogicalWidth, scale), toDevice(kLogicalHeight, scale)};
}

int iconSize(int logical, double scale) { return static_cast<int>(logical * scale); }

PixelPoint centredOrigin(PixelSize screen, PixelSize frame) {
  return {(screen.w - frame.w) / 2, (screen.h - frame.h) / 2};
}

}  // namespace tv
