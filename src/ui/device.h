// The drawing surface under the painter, in device pixels: GDI on Windows,
// a recording in tests. Every coordinate here is already converted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tv {

// A rectangle in device pixels; right and bottom are exclusive.
struct DeviceRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const DeviceRect&, const DeviceRect&) = default;
};

struct DevicePoint {
  int32_t x = 0, y = 0;
  friend bool operator==(const DevicePoint&, const DevicePoint&) = default;
};

// A colour as Windows takes it: 0x00BBGGRR, red in the low byte.
using Colour = uint32_t;

constexpr Colour rgbColour(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<Colour>(r) | (static_cast<Colour>(g) << 8) | (static_cast<Colour>(b) << 16);
}
constexpr uint8_t redOf(Colour c) { return c & 0xFF; }
constexpr uint8_t greenOf(Colour c) { return (c >> 8) & 0xFF; }
constexpr uint8_t blueOf(Colour c) { return (c >> 16) & 0xFF; }

// A font of the back end (an HFONT on Windows); 0 when it could not be made,
// and text drawn with it then uses the surface's current font.
using FontHandle = uintptr_t;

// Text layout flags, with DrawTextW's values.
namespace textflags {
inline constexpr uint32_t kTop = 0x0;
inline constexpr uint32_t kRight = 0x2;
inline constexpr uint32_t kVCenter = 0x4;
inline constexpr uint32_t kWordBreak = 0x10;
inline constexpr uint32_t kSingleLine = 0x20;
inline constexpr uint32_t kCalcRect = 0x400;
inline constexpr uint32_t kNoPrefix = 0x800;
inline constexpr uint32_t kEndEllipsis = 0x8000;

// The layouts the screens draw their texts with.
inline constexpr uint32_t kOneLine = kSingleLine;
inline constexpr uint32_t kOneLineCentred = kSingleLine | kVCenter;
inline constexpr uint32_t kOneLineRight = kSingleLine | kRight;
inline constexpr uint32_t kOneLineCut = kSingleLine | kEndEllipsis;
inline constexpr uint32_t kWrappedCut = kWordBreak | kEndEllipsis;
}  // namespace textflags

class Device {
 public:
  virtual ~Device() = default;

  // Text never paints a background box.
  virtual void transparentText() = 0;
  virtual void fillRect(DeviceRect r, Colour c) = 0;
  // Corners are quarters of a d × d ellipse.
  virtual void fillRoundRect(DeviceRect r, int32_t d, Colour c) = 0;
  virtual void fillEllipse(DeviceRect r, Colour c) = 0;
  virtual void fillTriangle(DevicePoint a, DevicePoint b, DevicePoint c, Colour colour) = 0;
  // Every row one colour, from top on the first row to bottom on the last.
  virtual void gradientV(DeviceRect r, Colour top, Colour bottom) = 0;
  // Limits drawing to a rectangle with d × d corner ellipses, until clearClip.
  virtual void clipRoundRect(DeviceRect r, int32_t d) = 0;
  virtual void clearClip() = 0;
  // The sky picture the back end holds, at r's top left; nothing without one.
  virtual void drawScene(DeviceRect r) = 0;

  // The font for a cache key, made on first use and kept. height is
  // negative: a character height in device pixels.
  virtual FontHandle font(const std::string& key, const std::string& face, int32_t height,
                          int32_t weight, bool underline) = 0;
  // text holds no NUL; flags already include DT_NOPREFIX.
  virtual void drawText(std::string_view text, DeviceRect r, FontHandle f, Colour c,
                        uint32_t flags) = 0;
  // The rectangle the text takes when laid out from r (DT_CALCRECT in flags).
  virtual DeviceRect measureText(std::string_view text, DeviceRect r, FontHandle f,
                                 uint32_t flags) = 0;
};

}  // namespace tv
