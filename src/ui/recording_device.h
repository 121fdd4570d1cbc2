// A Device that keeps every primitive in device pixels, for tests. Text is
// measured with a fixed metric instead of real glyphs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ui/device.h"

namespace tv {

struct RecordedFont {
  std::string key, face;
  int32_t height = 0;
  int32_t weight = 0;
  bool underline = false;
};

struct DrawOp {
  enum class Kind {
    Transparent,
    Rect,
    RoundRect,
    Ellipse,
    Triangle,
    Gradient,
    Clip,
    ClearClip,
    Scene,
    Text,
  };
  Kind kind = Kind::Rect;
  DeviceRect r;
  DevicePoint p[3];
  int32_t d = 0;      // corner size
  Colour colour = 0;  // fill, text or the gradient's top
  Colour bottom = 0;  // the gradient's bottom
  std::string text;
  FontHandle font = 0;
  uint32_t flags = 0;
};

class RecordingDevice : public Device {
 public:
  // The fixed metric: a code point is |height| / 2 device pixels wide (at
  // least 1), a line is |height| + |height| / 4 high.
  static int32_t charWidth(int32_t height);
  static int32_t lineHeight(int32_t height);

  void transparentText() override;
  void fillRect(DeviceRect r, Colour c) override;
  void fillRoundRect(DeviceRect r, int32_t d, Colour c) override;
  void fillEllipse(DeviceRect r, Colour c) override;
  void fillTriangle(DevicePoint a, DevicePoint b, DevicePoint c, Colour colour) override;
  void gradientV(DeviceRect r, Colour top, Colour bottom) override;
  void clipRoundRect(DeviceRect r, int32_t d) override;
  void clearClip() override;
  void drawScene(DeviceRect r) override;
  FontHandle font(const std::string& key, const std::string& face, int32_t height, int32_t weight,
                  bool underline) override;
  void drawText(std::string_view text, DeviceRect r, FontHandle f, Colour c,
                uint32_t flags) override;
  DeviceRect measureText(std::string_view text, DeviceRect r, FontHandle f,
                         uint32_t flags) override;

  std::vector<DrawOp> ops;
  // Fonts in the order they were made; a handle is its index + 1.
  std::vector<RecordedFont> fonts;
  // The measurements asked for, in order.
  std::vector<DrawOp> measured;

  const RecordedFont& fontOf(FontHandle f) const { return fonts.at(f - 1); }

 private:
  std::map<std::string, FontHandle> byKey_;
};

}  // namespace tv
