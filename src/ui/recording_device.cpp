/*
 * Stores each drawing call as a DrawOp at the end of ops, so the list keeps the painting order,
 * and answers font and measuring requests by arithmetic alone. Fonts are made once per key, and
 * measureText looks up a font's height by its handle to work out sizes. Measuring requests go to a
 * list of their own and never mix with what was drawn.
 */
#include "ui/recording_device.h"

#include <algorithm>
#include <cstdlib>

namespace tv {
namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte Cyrillic letter
// counts once.
int32_t codePoints(std::string_view s) {
  return static_cast<int32_t>(
      std::count_if(s.begin(), s.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
}

DrawOp op(DrawOp::Kind kind, DeviceRect r = {}, Colour c = 0) {
  DrawOp o;
  o.kind = kind;
  o.r = r;
  o.colour = c;
  return o;
}

}  // namespace

// The painter passes negative font heights, hence the absolute value: -14 gives 7 pixels per
// character and, in lineHeight, 14 + 3 = 17 per line.
int32_t RecordingDevice::charWidth(int32_t height) { return std::max(1, std::abs(height) / 2); }
int32_t RecordingDevice::lineHeight(int32_t height) {
  return std::abs(height) + std::abs(height) / 4;
}

void RecordingDevice::transparentText() { ops.push_back(op(DrawOp::Kind::Transparent)); }

void RecordingDevice::fillRect(DeviceRect r, Colour c) {
  ops.push_back(op(DrawOp::Kind::Rect, r, c));
}

void RecordingDevice::fillRoundRect(DeviceRect r, int32_t d, Colour c) {
  DrawOp o = op(DrawOp::Kind::RoundRect, r, c);
  o.d = d;
  ops.push_back(o);
}

void RecordingDevice::fillEllipse(DeviceRect r, Colour c) {
  ops.push_back(op(DrawOp::Kind::Ellipse, r, c));
}

void RecordingDevice::fillTriangle(DevicePoint a, DevicePoint b, DevicePoint c, Colour colour) {
  DrawOp o = op(DrawOp::Kind::Triangle, {}, colour);
  o.p[0] = a;
  o.p[1] = b;
  o.p[2] = c;
  ops.push_back(o);
}

void RecordingDevice::gradientV(DeviceRect r, Colour top, Colour bottom) {
  DrawOp o = op(DrawOp::Kind::Gradient, r, top);
  o.bottom = bottom;
  ops.push_back(o);
}

void RecordingDevice::clipRoundRect(DeviceRect r, int32_t d) {
  DrawOp o = op(DrawOp::Kind::Clip, r);
  o.d = d;
  ops.push_back(o);
}

void RecordingDevice::clearClip() { ops.push_back(op(DrawOp::Kind::ClearClip)); }

void RecordingDevice::drawScene(DeviceRect r) { ops.push_back(op(DrawOp::Kind::Scene, r)); }

FontHandle RecordingDevice::font(const std::string& key, const std::string& face, int32_t height,
                                 int32_t weight, bool underline) {
  // The key alone decides: on a repeat the other arguments are ignored and the first handle comes
  // back.
  if (auto it = byKey_.find(key); it != byKey_.end()) return it->second;
  fonts.push_back({key, face, height, weight, underline});
  // The size is taken after the push, so handles start at 1 and 0 never names a font.
  return byKey_[key] = fonts.size();
}

void RecordingDevice::drawText(std::string_view text, DeviceRect r, FontHandle f, Colour c,
                               uint32_t flags) {
  DrawOp o = op(DrawOp::Kind::Text, r, c);
  o.text = std::string(text);
  o.font = f;
  o.flags = flags;
  ops.push_back(o);
}

DeviceRect RecordingDevice::measureText(std::string_view text, DeviceRect r, FontHandle f,
                                        uint32_t flags) {
  DrawOp asked = op(DrawOp::Kind::Text, r);
  asked.text = std::string(text);
  asked.font = f;
  asked.flags = flags;
  measured.push_back(asked);

  const int32_t height = f > 0 && f <= fonts.size() ? fontOf(f).height : 0;
  const int32_t cw = charWidth(height), lh = lineHeight(height);
  if (text.empty()) return {r.Left, r.Top, r.Left, r.Top};
  // kSingleLine wins over kWordBreak, and the width of r plays no part on this path.
  if (!(flags & textflags::kWordBreak) || (flags & textflags::kSingleLine)) {
    return {r.Left, r.Top, r.Left + codePoints(text) * cw, r.Top + lh};
  }
  // Greedy wrapping at blanks; a word wider than the line stands alone.
  const int32_t width = r.Right - r.Left;
  int32_t lines = 1, line = 0, widest = 0;
  size_t at = 0;
  // The <= lets a text that ends in a blank add one last empty word; at = size + 1 then ends the
  // loop.
  while (at <= text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const int32_t word = codePoints(text.substr(at, end - at)) * cw;
    // With 7-pixel characters and a width of 30, "aaa bb" needs 21 + 7 + 14 = 42, so it takes two
    // lines and the widest is 21.
    if (line > 0 && line + cw + word > width) {
      ++lines;
      line = word;
    } else {
      line += (line > 0 ? cw : 0) + word;
    }
    widest = std::max(widest, line);
    at = end + 1;
  }
  return {r.Left, r.Top, r.Left + widest, r.Top + lines * lh};
}

}  // namespace tv
