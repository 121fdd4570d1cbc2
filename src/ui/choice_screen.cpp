/*
 * Draws one page of optional mods as a two-column grid and returns the rectangles that take
 * clicks, each under a string id. Nothing is remembered between calls: the page, the ticks, the
 * hover and the focus are read from UIData and ScreenView every time. Row ids are made from
 * kModPrefix and the mod's index, and modRowOf parses with the same prefix, so the two must change
 * together.
 */
#include "ui/choice_screen.h"

#include <algorithm>

#include "base/text.h"
#include "ui/accent.h"
#include "ui/screen_parts.h"

namespace tv {
namespace {

using screen_parts::drawCheckBox;
using screen_parts::kCard;
using screen_parts::kDivider;
using screen_parts::kLightText;
using screen_parts::kMutedText;
using screen_parts::kRowHover;

using textflags::kOneLine;
using textflags::kOneLineCut;
using textflags::kOneLineRight;
using textflags::kWrappedCut;

constexpr std::string_view kModPrefix = "mod:";

// The grid of rows: two columns of five.
constexpr int kRowsPerColumn = 5;
constexpr int kColumnLeft[2] = {36, 464};
constexpr int kColumnWidth = 380;
constexpr int kFirstRowTop = 156;
constexpr int kRowStep = 60;

struct Fonts {
  explicit Fonts(Painter& p)
      : title(p.font("Arial Black", 30, 900)),
        hint(p.font("Segoe UI", 15, 400)),
        name(p.font("Segoe UI Semibold", 16, 600)),
        description(p.font("Segoe UI", 13, 400)),
        page(p.font("Segoe UI", 14, 400)),
        button(p.font("Arial Black", 18, 900)) {}
  FontHandle title, hint, name, description, page, button;
};

button drawRow(Painter& p, const Fonts& f, const OptionalModRow& row, size_t n, int slot,
               const ScreenView& view) {
  // Slots fill the left column first: slot 7 gives 7 / 5 = 1, so x = 464, and 7 % 5 = 2, so y =
  // 156 + 2 * 60 = 276. A slot of 10 would index past kColumnLeft, so kModsPerPage must not exceed
  // what the two columns hold.
  const int x = kColumnLeft[slot / kRowsPerColumn];
  const int y = kFirstRowTop + (slot % kRowsPerColumn) * kRowStep;
  // The id carries the index over all pages, not the slot, so a click can be resolved without
  // knowing which page was shown.
  const std::string id = std::string(kModPrefix) + std::to_string(n);
  const int l = x - 8, t = y - 5, r = x + kColumnWidth + 8, b = y + kRowStep - 4;
  // The hover fill goes down before the check box and the texts, or it would cover them.
  if (view.hover == id) p.rrect(l, t, r, b, 8, kRowHover);
  drawCheckBox(p, x, y + 1, row.On);
  p.text(row.Name, x + 34, y, x + kColumnWidth, y + 22, f.name, kLightText, kOneLineCut);
  // Two lines of the description.
  p.wrappedText(row.Description, x + 34, y + 23, x + kColumnWidth, y + 56, f.description,
                kMutedText, kWrappedCut);
  if (view.focus == id) p.frame(l, t, r, b, 1, kLightText);
  return {id, p.toDevice(l, t, r, b), true};
}

}  // namespace

int modPages(const UIData& d) {
  return screen_parts::pagesFor(d.OptionalMods.size(), kModsPerPage);
}

std::optional<size_t> modRowOf(const std::string& id) {
  return screen_parts::numberAfter(kModPrefix, id);
}

std::vector<button> drawChoiceScreen(Painter& p, const UIData& d, const ScreenView& view) {
  const Fonts f(p);
  p.text("Моды по выбору", 36, 34, 844, 80, f.title, kLightText, kOneLine);
  p.wrappedText(
      "Эти моды можно не ставить. Отметьте нужные и нажмите «Продолжить»: выбор "
      "запомнится.",
      38, 84, 400, 144, f.hint, kMutedText, kWrappedCut);
  // The rows lie on a card, so that the airship of the sky shows above it
  // and never under a text.
  p.rrect(16, 146, 864, 456, 12, kCard);

  std::vector<button> buttons;
  const int pages = modPages(d);
  // The stored page may lie outside the range: page 3 of 2 pages is drawn as page 1, the last.
  // std::clamp needs its upper bound not below the lower, which holds because there is at least
  // one page.
  const int page = std::clamp(d.OptionalModsPage, 0, pages - 1);
  // With 23 mods, page 2 starts at 20 and the loop stops at 23, filling slots 0 to 2.
  const size_t first = static_cast<size_t>(page) * kModsPerPage;
  for (size_t n = first; n < d.OptionalMods.size() && n < first + kModsPerPage; ++n)
    buttons.push_back(drawRow(p, f, d.OptionalMods[n], n, static_cast<int>(n - first), view));

  p.rect(0, 462, 880, 463, kDivider);
  if (pages > 1) {
    buttons.push_back(
        screen_parts::drawPageLink(p, f.page, "mods-prev", "‹ Назад", 36, page > 0, view));
    const std::string where = format("Страница %d из %d", page + 1, pages);
    p.text(where, 140, 480, 360, 504, f.page, kMutedText, kOneLine);
    buttons.push_back(
        screen_parts::drawPageLink(p, f.page, "mods-next", "Далее ›", 360, page + 1 < pages, view));
  }
  buttons.push_back(
      screen_parts::drawBottomButton(p, f.button, "mods-continue", "Продолжить", view));
  return buttons;
}

void drawOptionalModsLink(Painter& p, const UIData& d, const ScreenView& view,
                          std::vector<button>& buttons) {
  if (!d.HasOptionalMods) return;
  static constexpr const char* kLabel = "Моды по выбору";
  const bool under = view.hover == "mods";
  const FontHandle font = p.font("Segoe UI", 14, 400, under);
  // Measured with the very font it is drawn in, underline included, so the button and the focus
  // frame fit the label at its right edge of 852.
  const int w = p.textWidth(kLabel, font);
  const int l = 852 - w - 2;
  p.text(kLabel, l, 272, 852, 296, font, under ? kLightText : accentColour(accent().link),
         kOneLineRight);
  if (view.focus == "mods") p.frame(l - 4, 269, 856, 299, 1, kLightText);
  buttons.push_back({"mods", p.toDevice(l, 268, 852, 300), true});
}

}  // namespace tv
