/*
 * Checks the rendered scene against colours worked out here and against points sampled from the
 * scene object. Several tests share one coral picture at scale 1 and compare it with other renders
 * or with expected pixels. Expected colours are fractions from 0 to 1 and become bytes only at the
 * end, through one rounding helper, so exact comparison with the picture is possible.
 */
#include "art/sky.h"

#include <array>
#include <cmath>

#include <gtest/gtest.h>

namespace tv {
namespace {

// Channels are ints because a uint8_t would print as a character in a failure message.
struct Pixel {
  int r, g, b, a;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

Pixel pixel(const Image& img, int col, int row) {
  // Rows follow each other without padding, four bytes a pixel: (5, 1) in a picture 880 wide
  // starts at byte (880 + 5) * 4 = 3540. The indices are not checked, so callers must stay inside
  // the picture.
  const uint8_t* p = &img.rgba[(static_cast<size_t>(row) * img.w + col) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// Rounds to the nearest byte, halves upwards: 0.5 gives 127.5 and so 128.
int byte(double v) { return static_cast<int>(std::floor(v * 255 + 0.5)); }
Pixel opaque(rgbaF c) { return {byte(c.r), byte(c.g), byte(c.b), 255}; }

const rgbaF kSky = rgb8(13, 26, 43);
const rgbaF kGridLine = rgb8(150, 190, 230);

// The scale-1 picture in the coral accent, rendered once for the checks below.
const Image& coralSky() {
  static const Image img = renderScene(1, 0, accentFor("coral"));
  return img;
}

TEST(RenderScene, SizeFollowsTheScale) {
  EXPECT_EQ(coralSky().w, 880);
  EXPECT_EQ(coralSky().h, 552);
  // Both sides come out whole at this scale: 880 * 1.25 = 1100 and 552 * 1.25 = 690.
  const Image larger = renderScene(1.25, 0, accentFor("coral"));
  EXPECT_EQ(larger.w, 1100);
  EXPECT_EQ(larger.h, 690);
  EXPECT_EQ(larger.rgba.size(), 1100u * 690 * 4);
}

TEST(RenderScene, EveryPixelIsOpaque) {
  const Image& img = coralSky();
  for (size_t i = 3; i < img.rgba.size(); i += 4) {
    // ASSERT stops at the first bad pixel; the picture has 485,760 of them.
    ASSERT_EQ(img.rgba[i], 255) << "pixel " << i / 4;
  }
}

TEST(RenderScene, SameImageWhateverTheNumberOfWorkers) {
  const Image one = renderScene(1.25, 1, accentFor("coral"));
  const Image three = renderScene(1.25, 3, accentFor("coral"));
  EXPECT_TRUE(one.rgba == three.rgba);
  // 552 rows don't divide evenly by 7, so this also covers workers with unequal shares.
  EXPECT_TRUE(renderScene(1, 7, accentFor("coral")).rgba == coralSky().rgba);
}

// The window's bitmap order is the same picture with red and blue swapped,
// at whole and fractional scales and with any number of workers.
TEST(RenderScene, BitmapOrderIsTheSamePicture) {
  struct Case {
    double scale;
    int workers;
  };
  for (const Case c : {Case{1, 0}, Case{1.25, 3}, Case{1.5, 1}}) {
    const Image rgba = renderScene(c.scale, c.workers, accentFor("coral"));
    const SceneSize size = sceneSizeFor(c.scale);
    // The size checks must come before the render: renderSceneBGRA gets a bare pointer with no
    // length, and the buffer is sized from the RGBA picture.
    ASSERT_EQ(size.w, rgba.w) << c.scale;
    ASSERT_EQ(size.h, rgba.h) << c.scale;
    std::vector<uint8_t> bgra(rgba.rgba.size(), 0);
    renderSceneBGRA(c.scale, bgra.data(), c.workers, accentFor("coral"));
    for (size_t i = 0; i < bgra.size(); i += 4) {
      ASSERT_EQ(bgra[i], rgba.rgba[i + 2]) << c.scale << " pixel " << i / 4;
      ASSERT_EQ(bgra[i + 1], rgba.rgba[i + 1]) << c.scale << " pixel " << i / 4;
      ASSERT_EQ(bgra[i + 2], rgba.rgba[i]) << c.scale << " pixel " << i / 4;
      ASSERT_EQ(bgra[i + 3], 255) << c.scale << " pixel " << i / 4;
    }
  }
}

TEST(RenderScene, BackgroundAndGridLines) {
  const Image& img = coralSky();
  const rgbaF fine = mix(kSky, kGridLine, 0.035);
  // A coarse line lies on a fine one, so the line colour is mixed in twice: 3.5% over the sky,
  // then 7% over that result.
  const rgbaF coarse = mix(fine, kGridLine, 0.07);
  struct Case {
    int col, row;
    rgbaF expected;
    const char* what;
  };
  // Lines fill the last pixel of their cell: columns 23 and 119 close cells of 24 and 120, and row
  // 359 closes the third coarse cell.
  const auto cases = std::to_array<Case>({
      {5, 5, kSky, "top left, off the lines and away from the glow"},
      {23, 5, fine, "fine vertical line at x 23..24"},
      {5, 47, fine, "fine horizontal line"},
      {119, 5, coarse, "coarse line, also a fine one"},
      {5, 400, kSky, "below the rule's line"},
      {23, 400, fine, "fine line below the rule's line"},
      {610, 310, kSky, "under the glow's reach, but below y 300"},
      {239, 359, coarse, "crossing of a coarse row and column"},
  });
  for (const Case& c : cases) {
    EXPECT_EQ(pixel(img, c.col, c.row), opaque(c.expected)) << c.what;
  }
  // At a crossing both lines mix in, once each.
  const SkyScene sky(paletteFor(accentFor("coral")));
  const rgbaF crossing = sky.gridAt(23.5, 23.5);
  // A second fine mix would move red by about 0.018, far beyond this tolerance.
  EXPECT_NEAR(crossing.r, fine.r, 1e-12);
  EXPECT_EQ(crossing.a, 1);
}

TEST(RenderScene, RowsFromY300ShowOnlyTheGrid) {
  const Image& img = coralSky();
  const SkyScene sky(paletteFor(accentFor("coral")));
  for (int row = 300; row < img.h; ++row) {
    for (int col = 0; col < img.w; ++col) {
      double r = 0, g = 0, b = 0;
      // The renderer averages four points a pixel, at 0.25 and 0.75 on each axis. The sum is
      // rounded once, after the division, because rounding each sample could shift the byte.
      for (double dy : {0.25, 0.75}) {
        for (double dx : {0.25, 0.75}) {
          const rgbaF c = sky.gridAt(col + dx, row + dy);
          r += c.r, g += c.g, b += c.b;
        }
      }
      ASSERT_EQ(pixel(img, col, row), (Pixel{byte(r / 4), byte(g / 4), byte(b / 4), 255}))
          << col << ", " << row;
    }
  }
}

TEST(Scene, AboveTheLineTheSkyHasItsShapes) {
  const SkyScene sky(paletteFor(accentFor("coral")));
  struct Case {
    double x, y;
    Pixel expected;
    const char* what;
  };
  const auto cases = std::to_array<Case>({
      {610.5, 130.5, {244, 240, 232, 255}, "lit hull"},
      {430.5, 120.5, {168, 50, 31, 255}, "front of the upper fin"},
      {470.5, 118.5, {224, 69, 44, 255}, "rear of the upper fin"},
      {555.5, 250.5, {138, 90, 52, 255}, "gondola middle"},
      {600.5, 162.5, {0xE5, 0x53, 0x3D, 255}, "stripe in the accent"},
  });
  for (const Case& c : cases) {
    EXPECT_EQ(opaque(sky.at(c.x, c.y)), c.expected) << c.what;
  }
  // The glow: an elliptic falloff around (610, 150).
  const double d = std::hypot(0.5 / 330, (20.5 - 150) / 170);
  // Here d is about 0.76, so the glow is mixed in at 0.8 * 0.24, or roughly 19%.
  const rgbaF glow = mix(kSky, rgb8(29, 58, 92), 0.8 * (1 - d));
  EXPECT_NEAR(sky.at(610.5, 20.5).b, glow.b, 1e-12);
  // Makes sure the point really shows the glow: blue rises by about 0.037 over the plain sky.
  EXPECT_GT(glow.b, kSky.b + 0.03);
  // At y 300 and below, only the grid.
  EXPECT_EQ(opaque(sky.at(610.5, 300.5)), opaque(sky.gridAt(610.5, 300.5)));
  EXPECT_FALSE(sky.shipAt(0, 0).has_value());
  EXPECT_TRUE(sky.shipAt(560, 132).has_value());
}

TEST(FarShipAt, BodyFinAndGondola) {
  EXPECT_TRUE(farShipAt(190, 92));
  EXPECT_TRUE(farShipAt(130, 92));   // tail fin
  EXPECT_TRUE(farShipAt(190, 112));  // gondola
  EXPECT_FALSE(farShipAt(190, 120));
  EXPECT_FALSE(farShipAt(250, 92));
}

TEST(RenderScene, AccentChangesOnlyStripeRuleAndTicks) {
  const Image& a = coralSky();
  const Image b = renderScene(1, 0, accentFor("green"));
  int stripe = 0, rule = 0, ticks = 0, elsewhere = 0;
  for (int row = 0; row < a.h; ++row) {
    for (int col = 0; col < a.w; ++col) {
      if (pixel(a, col, row) == pixel(b, col, row)) continue;
      // The hull's stripe: ship y 132 + 64 × (0.08 ± 0.13), shifted by 18.
      if (row >= 146 && row <= 164 && col >= 400 && col <= 820) {
        // The formula gives y 146.8 to 163.4, widened here to whole rows.
        ++stripe;
      } else if (row >= 276 && row <= 293 &&
                 (std::abs(col - 380) <= 1 || std::abs(col - 868) <= 1)) {
        // Tested before the rule because columns 381 and 867 meet both conditions in rows 283 to
        // 285; they count as ticks.
        ++ticks;
      } else if (row >= 283 && row <= 285 && col > 380 && col < 868) {
        ++rule;
      } else {
        ++elsewhere;
        ADD_FAILURE() << "changed at " << col << ", " << row;
        // Gives up at the sixth stray pixel, so a wholly different picture doesn't flood the log.
        if (elsewhere > 5) return;
      }
    }
  }
  // Without these lower bounds, two identical pictures would pass.
  EXPECT_GT(stripe, 1000);
  EXPECT_GT(rule, 400);
  EXPECT_GT(ticks, 20);
}

}  // namespace
}  // namespace tv
