/*
 * Colours a point by testing it against the shapes from back to front, so a later shape overwrites
 * an earlier one. logoAt does this for one point of the unit square; renderLogo calls it for a 4 ×
 * 4 grid of points in each pixel and averages the results by coverage. No state is kept between
 * calls.
 */
#include "art/logo.h"

#include <cmath>

namespace tv {
namespace {

bool inEllipse(double x, double y, double cx, double cy, double hw, double hh) {
  const double u = (x - cx) / hw, v = (y - cy) / hh;
  return u * u + v * v <= 1;
}

uint8_t toByte(double v) { return static_cast<uint8_t>(std::floor(v * 255 + 0.5)); }

}  // namespace

rgbaF logoAt(bool tile, double x, double y, const accentSet& colours) {
  rgbaF c;  // coverage 0: outside every shape
  if (tile && inRoundRect(x, y, 0, 0, 1, 1, 0.2)) {
    const double t = clamp01(y);
    c = {(22 - 9 * t) / 255, (48 - 22 * t) / 255, (75 - 32 * t) / 255, 1};
  }
  // The second triangle mirrors the first about y = 0.41, the centre of the ellipse, which is
  // painted next and hides their inner ends.
  if (inTri(x, y, 0.07, 0.2, 0.25, 0.38, 0.12, 0.42) ||
      inTri(x, y, 0.07, 0.62, 0.25, 0.44, 0.12, 0.4)) {
    c = rgb8(224, 69, 44);
  }
  if (inEllipse(x, y, 0.52, 0.41, 0.41, 0.2)) {
    if (y > 0.39 && y < 0.45) {
      c = fromRGB(colours.base);
    } else {
      c = y <= 0.47 ? rgb8(244, 240, 232) : rgb8(198, 206, 218);
    }
  }
  if (((x > 0.42 && x < 0.445) || (x > 0.595 && x < 0.62)) && y > 0.58 && y < 0.68) {
    c = rgb8(154, 169, 191);
  }
  if (inRoundRect(x, y, 0.36, 0.66, 0.68, 0.78, 0.04)) {
    c = rgb8(138, 90, 52);
    if (y > 0.685 && y < 0.725) {
      for (double left : {0.40, 0.49, 0.58}) {
        if (inRoundRect(x, y, left, 0.685, left + 0.05, 0.725, 0.01)) c = rgb8(255, 230, 179);
      }
    }
  }
  if (inEllipse(x, y, 0.72, 0.72, 0.022, 0.08)) c = rgb8(213, 222, 234);
  return c;
}

Image renderLogo(int n, bool tile, bool premultiplied, const accentSet& colours) {
  Image img;
  if (n <= 0) return img;
  img.w = img.h = n;
  img.rgba.assign(static_cast<size_t>(n) * n * 4, 0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int k = 0; k < 4; ++k) {
        for (int l = 0; l < 4; ++l) {
          const rgbaF s = logoAt(tile, (j + (l + 0.5) / 4) / n, (i + (k + 0.5) / 4) / n, colours);
          r += s.r * s.a;
          g += s.g * s.a;
          b += s.b * s.a;
          a += s.a;
        }
      }
      // Also keeps the division by a below from meeting zero.
      if (a == 0) continue;  // fully transparent black
      r /= 16, g /= 16, b /= 16, a /= 16;
      // With 8 of 16 samples covered by a red of 1, r and a are both 0.5; dividing restores red to
      // 1, byte 255, while the premultiplied form stores 128.
      if (!premultiplied) r /= a, g /= a, b /= a;
      uint8_t* px = &img.rgba[(static_cast<size_t>(i) * n + j) * 4];
      px[0] = toByte(r);
      px[1] = toByte(g);
      px[2] = toByte(b);
      px[3] = toByte(a);
    }
  }
  return img;
}

}  // namespace tv
