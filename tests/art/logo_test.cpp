#include "art/logo.h"

#include <array>
#include <cmath>

#include <gtest/gtest.h>

namespace tv {
namespace {

struct Pixel {
  int r, g, b, a;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

Pixel pixel(const Image& img, int col, int row) {
  const uint8_t* p = &img.rgba[(static_cast<size_t>(row) * img.w + col) * 4];
  return {p[0], p[1], p[2], p[3]};
}

const accentSet& coral = accentFor("coral");

TEST(RenderLogo, SizeZeroIsEmptyAndSizeOneCoversTheTile) {
  const Image none = renderLogo(0, true, false, coral);
  EXPECT_EQ(none.w, 0);
  EXPECT_TRUE(none.rgba.empty());

  // All 16 samples of the single pixel lie on the tile, away from its round corners.
  const Image one = renderLogo(1, true, false, coral);
  ASSERT_EQ(one.rgba.size(), 4u);
  EXPECT_EQ(pixel(one, 0, 0).a, 255);
}

TEST(RenderLogo, PixelsInsideOneShapeHaveItsExactColour) {
  // At 100 pixels a pixel spans 0.01 of the square.
  const Image img = renderLogo(100, true, false, coral);
  struct Case {
    int col, row;
    Pixel expected;
    const char* what;
  };
  const auto cases = std::to_array<Case>({
      {52, 30, {244, 240, 232, 255}, "hull, lit"},
      {52, 50, {198, 206, 218, 255}, "hull, shaded"},
      {52, 41, {0xE5, 0x53, 0x3D, 255}, "hull stripe in the accent"},
      {10, 30, {224, 69, 44, 255}, "upper fin"},
      {45, 75, {138, 90, 52, 255}, "gondola"},
      {42, 70, {255, 230, 179, 255}, "gondola window"},
      {43, 62, {154, 169, 191, 255}, "strut"},
      {72, 72, {213, 222, 234, 255}, "propeller"},
  });
  for (const Case& c : cases) {
    EXPECT_EQ(pixel(img, c.col, c.row), c.expected) << c.what;
  }
  // The tile's gradient, between shapes: the colour at the pixel's mean height.
  const double t = 0.905;
  const Pixel tile = pixel(img, 50, 90);
  EXPECT_EQ(tile, (Pixel{static_cast<int>(std::floor(22 - 9 * t + 0.5)),
                         static_cast<int>(std::floor(48 - 22 * t + 0.5)),
                         static_cast<int>(std::floor(75 - 32 * t + 0.5)), 255}));
}

TEST(RenderLogo, RimPixelHalfOnTheTileHasAlpha128AndTheTileColour) {
  // At 16 pixels, pixel (1, 0) has 8 of its 16 samples inside the tile's
  // rounded top left corner.
  const int n = 16;
  double r = 0, g = 0, b = 0;
  int inside = 0;
  for (int k = 0; k < 4; ++k) {
    for (int l = 0; l < 4; ++l) {
      const double x = (1 + (l + 0.5) / 4) / n, y = ((k + 0.5) / 4) / n;
      if (!inRoundRect(x, y, 0, 0, 1, 1, 0.2)) continue;
      ++inside;
      r += 22 - 9 * y, g += 48 - 22 * y, b += 75 - 32 * y;
    }
  }
  ASSERT_EQ(inside, 8);
  const Pixel expected{static_cast<int>(std::floor(r / 8 + 0.5)),
                       static_cast<int>(std::floor(g / 8 + 0.5)),
                       static_cast<int>(std::floor(b / 8 + 0.5)), 128};
  EXPECT_EQ(pixel(renderLogo(n, true, false, coral), 1, 0), expected);

  // Premultiplied, the colour is scaled by the coverage.
  const Pixel pre = pixel(renderLogo(n, true, true, coral), 1, 0);
  EXPECT_EQ(pre.a, 128);
  EXPECT_NEAR(pre.r, expected.r / 2.0, 1);
  EXPECT_NEAR(pre.b, expected.b / 2.0, 1);
}

TEST(RenderLogo, EdgesAreSmoothAndNoTileLeavesTheBackgroundClear) {
  const Image img = renderLogo(32, false, false, coral);
  EXPECT_EQ(pixel(img, 0, 0), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(pixel(img, 31, 31), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(pixel(img, 16, 30), (Pixel{0, 0, 0, 0}));  // below the gondola
  int partial = 0;
  for (size_t i = 3; i < img.rgba.size(); i += 4) {
    if (img.rgba[i] > 0 && img.rgba[i] < 255) ++partial;
  }
  EXPECT_GT(partial, 20) << "shape edges should be partly covered";

  // With the tile, the square's corner pixel is partly transparent, its middle opaque.
  const Image tiled = renderLogo(32, true, false, coral);
  EXPECT_LT(pixel(tiled, 0, 0).a, 255);
  EXPECT_EQ(pixel(tiled, 16, 30).a, 255);
}

TEST(RenderLogo, AccentChangesOnlyTheHullStripe) {
  const int n = 64;
  const Image a = renderLogo(n, true, false, coral);
  const Image b = renderLogo(n, true, false, accentFor("blue"));
  int changed = 0;
  for (int row = 0; row < n; ++row) {
    for (int col = 0; col < n; ++col) {
      if (pixel(a, col, row) == pixel(b, col, row)) continue;
      ++changed;
      // The stripe lies between y 0.39 and 0.45.
      EXPECT_GT(row + 1, 0.39 * n) << col << ", " << row;
      EXPECT_LT(row, 0.45 * n) << col << ", " << row;
    }
  }
  EXPECT_GT(changed, 0);
  EXPECT_EQ(pixel(b, 33, 26), (Pixel{0x2F, 0x80, 0xED, 255}));
}

TEST(LogoAt, OutsideEveryShapeHasNoCoverage) {
  EXPECT_EQ(logoAt(false, 0.02, 0.02, coral).a, 0);
  EXPECT_EQ(logoAt(true, 0.02, 0.02, coral).a, 0);  // the tile's rounded corner
  EXPECT_EQ(logoAt(true, 0.5, 0.95, coral).a, 1);
}

}  // namespace
}  // namespace tv
