/*
 * Draws the main screen's text links and appends a click area for each to the caller's button
 * list. Nothing is kept between passes: an id is compared with view.hover and view.focus to choose
 * the look, and the same id goes into the button. Drawing takes logical coordinates; only the
 * click area goes through toDevice.
 */
#include "ui/screen_links.h"

#include <array>
#include <utility>

#include "ui/accent.h"

namespace tv {
namespace {

constexpr Colour kLightText = accentColour(0xE9EEF5);

// The side strips run from t + 1 to b - 1, since the top and bottom strips already cover the
// corners.
void drawFocusFrame(Painter& p, int l, int t, int r, int b) {
  p.rect(l, t, r, t + 1, kLightText);
  p.rect(l, b - 1, r, b, kLightText);
  p.rect(l, t + 1, l + 1, b - 1, kLightText);
  p.rect(r - 1, t + 1, r, b - 1, kLightText);
}

}  // namespace

void drawDetailsLink(Painter& p, const UIData& data, const ScreenView& view,
                     std::vector<button>& buttons) {
  if (data.Error.empty()) return;
  const bool under = view.hover == "details";
  const FontHandle font = p.font("Segoe UI", 12, 400, under);
  const char* label = "Подробнее";
  const int w = p.textWidth(label, font);
  p.text(label, 566, kDetailsLinkTop, 566 + w + 2, kDetailsLinkBottom, font,
         under ? kLightText : accentColour(accent().link), textflags::kSingleLine);
  if (view.focus == "details")
    drawFocusFrame(p, 562, kDetailsLinkTop - 1, 566 + w + 6, kDetailsLinkBottom + 1);
  // The error line and the link are one target: a click on the text that
  // was cut shows it whole.
  buttons.push_back({"details", p.toDevice(566, 414, 852, kDetailsLinkBottom), true});
}

void drawToolLinks(Painter& p, const ScreenView& view, std::vector<button>& buttons) {
  static constexpr std::array<std::pair<const char*, const char*>, 2> kLinks = {{
      {"repair", "Проверить файлы"},
      {"log", "Журнал"},
  }};
  constexpr int kGap = 24;
  const Colour link = accentColour(accent().link);
  // Laid out from the right edge leftwards, drawn left to right.
  std::array<int, kLinks.size()> widths{};
  // With widths 100 and 50, x goes 852, 750, 674; the second loop then draws at 674 and 800, and
  // the last link ends at 852 again.
  int x = 852;
  for (size_t i = 0; i < kLinks.size(); ++i) {
    // Measured in the unhovered font and reused below, so pointing at a link does not move its
    // neighbour.
    widths[i] = p.textWidth(kLinks[i].second, p.font("Segoe UI", 14, 400, false));
    x -= widths[i] + 2 + (i > 0 ? kGap : 0);
  }
  for (size_t i = 0; i < kLinks.size(); ++i) {
    const auto& [id, label] = kLinks[i];
    const bool under = view.hover == id;
    const FontHandle font = p.font("Segoe UI", 14, 400, under);
    const int w = widths[i];
    p.text(label, x, 12, x + w + 2, 36, font, under ? kLightText : link, textflags::kSingleLine);
    if (view.focus == id) drawFocusFrame(p, x - 4, 9, x + w + 6, 39);
    buttons.push_back({id, p.toDevice(x, 8, x + w + 2, 40), true});
    x += w + 2 + kGap;
  }
}

}  // namespace tv
