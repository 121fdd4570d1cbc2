// Small geometry and colour helpers shared by the logo and the sky.
#pragma once

namespace tv {

// A colour of the pictures: components from 0 to 1; a is coverage.
struct rgbaF {
  double r = 0, g = 0, b = 0, a = 0;
};

// An opaque colour from 8-bit components.
constexpr rgbaF rgb8(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1}; }

// A colour from 0x00RRGGBB.
constexpr rgbaF fromRGB(unsigned v) {
  return rgb8(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
              static_cast<int>(v & 0xFF));
}

// c moved toward t by f in red, green and blue; a stays c's.
constexpr rgbaF mix(rgbaF c, rgbaF t, double f) {
  return {c.r + (t.r - c.r) * f, c.g + (t.g - c.g) * f, c.b + (t.b - c.b) * f, c.a};
}

constexpr double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The rectangle (x0, y0)-(x1, y1), edges included, with corners of radius r.
bool inRoundRect(double px, double py, double x0, double y0, double x1, double y1, double r);

// The triangle a, b, c in either winding, edges included.
bool inTri(double px, double py, double ax, double ay, double bx, double by, double cx, double cy);

}  // namespace tv
