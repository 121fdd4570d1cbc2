/*
 * Draws shared controls from fixed logical coordinates and turns row counts and ids into numbers.
 * The button and link functions pick their colours by comparing the id with the view, draw, and
 * return the click area in device pixels for the caller to collect. No state is kept here, so a
 * control looks pressed or focused only while the view passed in says so.
 */
#include "ui/screen_parts.h"

#include <algorithm>

#include "base/text.h"

namespace tv::screen_parts {

namespace {

constexpr int kBottomLeft = 632, kBottomTop = 468, kBottomRight = 852, kBottomEnd = 516;

// A tick: two strokes, each made of two triangles, inside a 22-pixel box at (x, y).
void drawTick(Painter& p, int x, int y, Colour c) {
  p.triangle(x + 4, y + 11, x + 6, y + 9, x + 11, y + 14, c);
  p.triangle(x + 4, y + 11, x + 11, y + 14, x + 9, y + 17, c);
  p.triangle(x + 7, y + 15, x + 17, y + 4, x + 19, y + 6, c);
  p.triangle(x + 7, y + 15, x + 19, y + 6, x + 9, y + 17, c);
}

}  // namespace

button drawBottomButton(Painter& p, FontHandle font, const std::string& id, const char* label,
                        const ScreenView& view) {
  const accentSet& a = accent();
  Colour top = accentColour(a.hi), bottom = accentColour(a.base);
  if (view.pressed == id) {
    top = accentColour(a.base);
    bottom = accentColour(a.lo);
  } else if (view.hover == id) {
    top = kHoverTop;
    bottom = accentColour(a.hi);
  }
  // This layer reaches 4 pixels below the face drawn over it, and that strip stays visible as the
  // button's lower edge.
  p.rrect(kBottomLeft, kBottomTop + 4, kBottomRight, kBottomEnd, 8, accentColour(a.lo));
  p.gradientRound(kBottomLeft, kBottomTop, kBottomRight, kBottomEnd - 4, 8, top, bottom);
  const int w = p.textWidth(label, font);
  // A label 100 wide starts at (632 + 852 - 100) / 2 = 692.
  const int l = (kBottomLeft + kBottomRight - w) / 2;
  p.text(label, l, kBottomTop, l + w + 4, kBottomEnd - 4, font, accentColour(a.text),
         textflags::kSingleLine | textflags::kVCenter);
  if (view.focus == id) {
    p.frame(kBottomLeft - 5, kBottomTop - 5, kBottomRight + 5, kBottomEnd + 5, 2, kLightText);
  }
  return {id, p.toDevice(kBottomLeft, kBottomTop, kBottomRight, kBottomEnd), true};
}

button drawPageLink(Painter& p, FontHandle font, const std::string& id, const std::string& label,
                    int x, bool enabled, const ScreenView& view) {
  // A disabled link gets neither hover look nor focus frame, yet its area is still returned, with
  // enabled false.
  const bool under = enabled && view.hover == id;
  if (under) font = p.font("Segoe UI", 14, 400, true);
  const int w = p.textWidth(label, font);
  const Colour colour = !enabled ? kDivider : under ? kLightText : accentColour(accent().link);
  p.text(label, x, 480, x + w + 2, 504, font, colour, textflags::kSingleLine);
  if (enabled && view.focus == id) p.frame(x - 4, 477, x + w + 6, 507, 1, kLightText);
  return {id, p.toDevice(x, 476, x + w + 2, 508), enabled};
}

void drawCheckBox(Painter& p, int x, int y, bool on) {
  if (on) {
    p.rrect(x, y, x + 22, y + 22, 6, accentColour(accent().base));
    drawTick(p, x, y, accentColour(accent().text));
  } else {
    // The smaller box painted over this one leaves a 2-pixel ring.
    p.rrect(x, y, x + 22, y + 22, 6, kMutedText);
    p.rrect(x + 2, y + 2, x + 20, y + 20, 4, kBackground);
  }
}

int pagesFor(size_t rows, int perPage) {
  const int count = static_cast<int>(rows);
  // Rounds up: 7 rows at 3 a page give (7 + 2) / 3 = 3, and 0 rows give 1. perPage must be above
  // 0.
  return std::max(1, (count + perPage - 1) / perPage);
}

std::optional<size_t> numberAfter(std::string_view prefix, const std::string& id) {
  if (!startsWith(id, prefix) || id.size() == prefix.size()) return std::nullopt;
  size_t n = 0;
  for (size_t i = prefix.size(); i < id.size(); ++i) {
    // The bound is tested before the next digit is added, so n cannot overflow however long the id
    // is; the largest result is 1000009.
    if (id[i] < '0' || id[i] > '9' || n > 100000) return std::nullopt;
    n = n * 10 + static_cast<size_t>(id[i] - '0');
  }
  return n;
}

}  // namespace tv::screen_parts
