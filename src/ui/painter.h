// The drawing primitives of the main screen, in logical pixels of the
// 880 × 552 design grid. The painter converts every coordinate to device
// pixels on its own and hands the result to a Device.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/device.h"

namespace tv {

inline constexpr int kLogicalWidth = 880;
inline constexpr int kLogicalHeight = 552;

// A logical coordinate in device pixels: the integer part of v × scale + 0.5.
int32_t toDevice(int v, double scale);

// "face/size/weight/underline", e.g. "Segoe UI/14/400/false".
std::string fontKey(std::string_view face, int size, int weight, bool underline);

struct Channels {
  uint8_t r = 0, g = 0, b = 0;
};

class Painter {
 public:
  Painter(Device& device, double scale) : device_(device), scale_(scale) {}

  double scale() const { return scale_; }
  DeviceRect toDevice(int l, int t, int r, int b) const;

  void transparentText() { device_.transparentText(); }
  void rect(int l, int t, int r, int b, Colour c);
  void rrect(int l, int t, int r, int b, int d, Colour c);
  void ellipse(int l, int t, int r, int b, Colour c);
  void triangle(int x1, int y1, int x2, int y2, int x3, int y3, Colour c);
  // A frame of the given thickness along the inside of (l, t, r, b).
  void frame(int l, int t, int r, int b, int thickness, Colour c);
  void gradient(int l, int t, int r, int b, Channels top, Channels bottom);
  void gradientRound(int l, int t, int r, int b, int d, Colour top, Colour bottom);
  // The sky picture over the whole 880 × 552 grid.
  void scene();

  // The cached font; size in logical pixels.
  FontHandle font(std::string_view face, int size, int weight, bool underline = false);
  // Text is drawn up to a NUL it may hold; an empty text draws nothing.
  void text(std::string_view s, int l, int t, int r, int b, FontHandle f, Colour c, uint32_t flags);
  // Wrapped text (flags with DT_WORDBREAK) that never loses its end without a
  // mark: when it does not fit the box, the whole lines that fit are drawn
  // and the last of them ends in "…".
  void wrappedText(std::string_view s, int l, int t, int r, int b, FontHandle f, Colour c,
                   uint32_t flags);
  // What wrappedText draws: s itself when it fits the box (l, t, r, b), else
  // its longest beginning that fits with "…" after it. A box too small for
  // even "…" gets s unchanged, which the surface clips. Measured with the
  // font on the device, in device pixels.
  std::string fitted(std::string_view s, int l, int t, int r, int b, FontHandle f);
  // Height in logical pixels of s wrapped to width; 0 for an empty text.
  int measure(std::string_view s, int width, FontHandle f);
  // Width in logical pixels of s on one line.
  int textWidth(std::string_view s, FontHandle f);

 private:
  int32_t dev(int v) const { return tv::toDevice(v, scale_); }

  Device& device_;
  double scale_;
};

}  // namespace tv
