/*
 * Checks how logical coordinates, fonts and text become device calls. The tests draw through a
 * Painter on a RecordingDevice, then read back the operations, fonts and measuring requests it
 * kept, in call order. Drawing scales positions up to device pixels, while measuring scales the
 * device's answer back down, so the two directions have separate rounding rules. FixedExtent
 * replaces the measured result where a test needs an exact extent, and the last test pins down the
 * recording device's own text metric.
 */
#include "ui/painter.h"

#include <array>

#include <gtest/gtest.h>

#include "device_print.h"
#include "ui/recording_device.h"

namespace tv {
namespace {

using Kind = DrawOp::Kind;

// Halves go towards the larger number on both sides of zero: 4.5 becomes 5, but -4.5 becomes -4.
TEST(ToDevice, EachCoordinateRoundsHalfUpOnItsOwn) {
  struct Case {
    int v;
    double scale;
    int32_t expected;
  };
  const auto cases = std::to_array<Case>({
      {566, 1.25, 708},  // 707.5
      {322, 1.25, 403},  // 402.5
      {852, 1.25, 1065},
      {402, 1.25, 503},  // 502.5
      {880, 1, 880},
      {3, 1.5, 5},   // 4.5
      {1, 1.75, 2},  // 1.75
      {0, 2, 0},
      {-1, 1.5, -1},  // -1.0: truncated toward zero
      {-3, 1.5, -4},  // -4.0
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(toDevice(cases[i].v, cases[i].scale), cases[i].expected) << "case " << i;
  }
}

TEST(Painter, ShapesReachTheDeviceConverted) {
  RecordingDevice dev;
  Painter p(dev, 1.25);
  p.rect(566, 322, 852, 402, 0x112233);
  p.rrect(566, 326, 852, 402, 8, 0x445566);
  p.ellipse(38, 181, 48, 191, 0x778899);
  p.triangle(655, 349, 655, 371, 673, 360, 0xAABBCC);
  // Stops the test here if an operation is missing, since the checks below index into the list.
  ASSERT_EQ(dev.ops.size(), 4u);

  // A converted shape spans converted left to converted right, not left plus a scaled width.
  EXPECT_EQ(dev.ops[0].kind, Kind::Rect);
  // Scaling the width on its own would give 286 × 1.25 = 357.5, so 358, and a right edge of 1066
  // instead of 1065.
  EXPECT_EQ(dev.ops[0].r, (DeviceRect{708, 403, 1065, 503}));
  EXPECT_EQ(dev.ops[0].colour, 0x112233u);
  EXPECT_EQ(dev.ops[1].kind, Kind::RoundRect);
  EXPECT_EQ(dev.ops[1].r, (DeviceRect{708, 408, 1065, 503}));
  EXPECT_EQ(dev.ops[1].d, 10);
  EXPECT_EQ(dev.ops[2].kind, Kind::Ellipse);
  // Rounding each edge separately can make a round shape uneven: this 10 by 10 circle comes out 12
  // wide and 13 high.
  EXPECT_EQ(dev.ops[2].r, (DeviceRect{48, 226, 60, 239}));
  EXPECT_EQ(dev.ops[3].kind, Kind::Triangle);
  EXPECT_EQ(dev.ops[3].p[0], (DevicePoint{819, 436}));
  EXPECT_EQ(dev.ops[3].p[1], (DevicePoint{819, 464}));
  EXPECT_EQ(dev.ops[3].p[2], (DevicePoint{841, 450}));
}

TEST(Painter, RoundGradientClipsOnePixelWiderThanItFills) {
  RecordingDevice dev;
  Painter p(dev, 1);
  p.gradientRound(566, 322, 852, 398, 8, rgbColour(1, 2, 3), rgbColour(4, 5, 6));
  ASSERT_EQ(dev.ops.size(), 3u);
  EXPECT_EQ(dev.ops[0].kind, Kind::Clip);
  EXPECT_EQ(dev.ops[0].r, (DeviceRect{566, 322, 853, 399}));
  EXPECT_EQ(dev.ops[0].d, 8);
  EXPECT_EQ(dev.ops[1].kind, Kind::Gradient);
  EXPECT_EQ(dev.ops[1].r, (DeviceRect{566, 322, 852, 398}));
  EXPECT_EQ(dev.ops[1].colour, rgbColour(1, 2, 3));
  EXPECT_EQ(dev.ops[1].bottom, rgbColour(4, 5, 6));
  // The clip has to be removed after the fill, or whatever is drawn next would be confined to this
  // shape.
  EXPECT_EQ(dev.ops[2].kind, Kind::ClearClip);
}

TEST(Painter, FontsAreCachedByTextKeyWithTheCharacterHeight) {
  EXPECT_EQ(fontKey("Segoe UI", 14, 400, false), "Segoe UI/14/400/false");
  EXPECT_EQ(fontKey("Segoe UI", 14, 400, true), "Segoe UI/14/400/true");

  RecordingDevice dev;
  Painter p(dev, 1.25);
  const FontHandle title = p.font("Arial Black", 46, 900);
  // Asking again with the same values returns the cached handle, so the device has created only
  // one font.
  EXPECT_EQ(p.font("Arial Black", 46, 900), title);
  ASSERT_EQ(dev.fonts.size(), 1u);
  EXPECT_EQ(dev.fonts[0].key, "Arial Black/46/900/false");
  EXPECT_EQ(dev.fonts[0].face, "Arial Black");
  // The height is rounded first and negated afterwards. Rounding -57.5 half up would give -57
  // instead.
  EXPECT_EQ(dev.fonts[0].height, -58);  // 57.5 rounds up
  EXPECT_EQ(dev.fonts[0].weight, 900);
  EXPECT_NE(p.font("Arial Black", 46, 900, true), title);

  // The key does not depend on the scale; the height does.
  for (double scale : {1.0, 1.5}) {
    RecordingDevice other;
    Painter q(other, scale);
    q.font("Segoe UI", 14, 400);
    EXPECT_EQ(other.fonts.at(0).key, "Segoe UI/14/400/false");
    EXPECT_EQ(other.fonts.at(0).height, scale == 1.0 ? -14 : -21);
  }
}

TEST(Painter, TextAddsNoPrefixAndSkipsEmptyOrCutsAtNul) {
  RecordingDevice dev;
  Painter p(dev, 1);
  const FontHandle f = p.font("Segoe UI", 14, 400);
  p.text("Tom & Jerry", 10, 20, 30, 40, f, 0x123456, textflags::kSingleLine);
  p.text("", 10, 20, 30, 40, f, 0x123456, textflags::kSingleLine);
  // The explicit length carries the NUL and the letters behind it into the view; built from the
  // bare literal, it would already end at "ab".
  p.text(std::string_view("ab\0cd", 5), 0, 0, 9, 9, f, 0, 0);
  p.text(std::string_view("\0cd", 3), 0, 0, 9, 9, f, 0, 0);
  // Four calls leave two operations: the empty text and the one that starts with NUL draw nothing.
  ASSERT_EQ(dev.ops.size(), 2u);
  EXPECT_EQ(dev.ops[0].text, "Tom & Jerry");
  // The caller passes only kSingleLine. The painter adds the no-prefix flag itself, without which
  // the ampersand would be taken for a shortcut mark and not drawn.
  EXPECT_EQ(dev.ops[0].flags, 0x820u);
  EXPECT_EQ(dev.ops[0].r, (DeviceRect{10, 20, 30, 40}));
  EXPECT_EQ(dev.ops[0].colour, 0x123456u);
  EXPECT_EQ(dev.ops[0].font, f);
  EXPECT_EQ(dev.ops[1].text, "ab");
  EXPECT_EQ(p.measure("", 100, f), 0);
  EXPECT_EQ(p.textWidth("", f), 0);
  EXPECT_EQ(p.measure(std::string_view("\0x", 2), 100, f), 0);
}

// Answers every measurement with one fixed device rectangle.
class FixedExtent : public RecordingDevice {
 public:
  explicit FixedExtent(DeviceRect extent) : extent_(extent) {}
  DeviceRect measureText(std::string_view text, DeviceRect r, FontHandle f,
                         uint32_t flags) override {
    // The base call is made only to record the request in `measured`; its result is dropped in
    // favour of the fixed one.
    RecordingDevice::measureText(text, r, f, flags);
    return extent_;
  }

 private:
  DeviceRect extent_;
};

TEST(Painter, MeasureAndWidthRoundDeviceExtentsUp) {
  struct Case {
    double scale;
    int32_t extent;  // height for measure, width for textWidth, in device pixels
    int height, width;
  };
  // Extents are divided by the scale and rounded up, so the logical box is never smaller than the
  // text: 58 / 1.5 = 38.67 needs 39.
  const auto cases = std::to_array<Case>({
      {1.5, 57, 38, 38},  // exactly 38
      {1.5, 58, 39, 39},  // 38.67
      {1, 40, 40, 40},
      {1.25, 51, 41, 41},  // 40.8
  });
  for (const Case& c : cases) {
    FixedExtent dev({0, 0, c.extent, c.extent});
    Painter p(dev, c.scale);
    EXPECT_EQ(p.measure("two lines", 494, 0), c.height) << c.scale << " " << c.extent;
    EXPECT_EQ(p.textWidth("one line", 0), c.width) << c.scale << " " << c.extent;
  }

  FixedExtent dev({0, 0, 0, 57});
  Painter p(dev, 1.5);
  p.measure("two lines", 494, 0);
  p.textWidth("one line", 0);
  ASSERT_EQ(dev.measured.size(), 2u);
  EXPECT_EQ(dev.measured[0].flags, 0xC10u);
  // The wrapping width is scaled before it reaches the device, 494 × 1.5 = 741, while textWidth
  // sends an empty rectangle because a single line has no width limit.
  EXPECT_EQ(dev.measured[0].r, (DeviceRect{0, 0, 741, 0}));
  EXPECT_EQ(dev.measured[1].flags, 0xC20u);
  EXPECT_EQ(dev.measured[1].r, (DeviceRect{0, 0, 0, 0}));
}

TEST(RecordingDevice, FixedMetricWrapsAtBlanks) {
  RecordingDevice dev;
  const FontHandle f = dev.font("k", "Segoe UI", -10, 400, false);  // 5 wide, 12 high
  // Width counts characters, not UTF-8 bytes: three Cyrillic letters take six bytes but measure 3
  // × 5 = 15.
  EXPECT_EQ(dev.measureText("абв", {}, f, 0xC20), (DeviceRect{0, 0, 15, 12}));
  // "aa bb cc" in 30 pixels: "aa bb" is 25 wide, "cc" goes to a second line.
  EXPECT_EQ(dev.measureText("aa bb cc", {0, 0, 30, 0}, f, 0xC10), (DeviceRect{0, 0, 25, 24}));
}

}  // namespace
}  // namespace tv
