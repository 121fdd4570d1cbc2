// The window's sizes in device pixels, worked out from the screen's
// resolution: the scale, the client area, the icons and the centred frame.
#pragma once

namespace tv {

// Device pixels per logical pixel for a screen of dpi dots per inch:
// dpi / 96, never below 1.
double scaleForDPI(int dpi);

struct PixelSize {
  int w = 0, h = 0;
  bool operator==(const PixelSize&) const = default;
};

// The 880 × 552 design grid in device pixels.
PixelSize clientSize(double scale);

// An icon of `logical` pixels at scale: the integer part, no half pixel added.
int iconSize(int logical, double scale);

struct PixelPoint {
  int x = 0, y = 0;
  bool operator==(const PixelPoint&) const = default;
};

// The top left corner that centres a frame on the screen; integer halves
// truncated toward zero, so a frame larger than the screen gets a negative
// position.
PixelPoint centredOrigin(PixelSize screen, PixelSize frame);

}  // namespace tv
