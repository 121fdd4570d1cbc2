#include "ui/choice_screen.h"

#include <algorithm>

#include "base/text.h"
#include "ui/accent.h"

namespace tv {
namespace {

constexpr Colour hex(uint32_t rgb) { return accentColour(rgb); }

// The main screen's colours.
constexpr Colour kBackground = hex(0x0D1A2B);
constexpr Colour kLightText = hex(0xE9EEF5);
constexpr Colour kMutedText = hex(0x9FB3C8);
constexpr Colour kDivider = hex(0x2E4560);
constexpr Colour kRowHover = hex(0x16304B);
constexpr Colour kCard = hex(0x10243A);
constexpr Colour kHoverTop = hex(0xFF8C78);

using textflags::kEndEllipsis;
using textflags::kRight;
using textflags::kSingleLine;
using textflags::kVCenter;
using textflags::kWordBreak;

constexpr uint32_t kOneLine = kSingleLine;
constexpr uint32_t kOneLineCut = kSingleLine | kEndEllipsis;
constexpr uint32_t kOneLineCentred = kSingleLine | kVCenter;
constexpr uint32_t kWrappedCut = kWordBreak | kEndEllipsis;

constexpr std::string_view kModPrefix = "mod:";

// The grid of rows: two columns of five.
constexpr int kRowsPerColumn = 5;
constexpr int kColumnLeft[2] = {36, 464};
constexpr int kColumnWidth = 380;
constexpr int kFirstRowTop = 156;
constexpr int kRowStep = 60;

// The continue button, sized like the play button's face but shorter.
constexpr int kContinueLeft = 632, kContinueTop = 468, kContinueRight = 852, kContinueBottom = 516;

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

// A tick: two strokes, each made of two triangles, inside a 22-pixel box at (x, y).
void drawTick(Painter& p, int x, int y, Colour c) {
  p.triangle(x + 4, y + 11, x + 6, y + 9, x + 11, y + 14, c);
  p.triangle(x + 4, y + 11, x + 11, y + 14, x + 9, y + 17, c);
  p.triangle(x + 7, y + 15, x + 17, y + 4, x + 19, y + 6, c);
  p.triangle(x + 7, y + 15, x + 19, y + 6, x + 9, y + 17, c);
}

}  // namespace

void drawCheckBox(Painter& p, int x, int y, bool on) {
  const Colour base = accentColour(accent().base);
  if (on) {
    p.rrect(x, y, x + 22, y + 22, 6, base);
    drawTick(p, x, y, accentColour(accent().text));
  } else {
    p.rrect(x, y, x + 22, y + 22, 6, kMutedText);
    p.rrect(x + 2, y + 2, x + 20, y + 20, 4, kBackground);
  }
}

namespace {

button drawRow(Painter& p, const Fonts& f, const OptionalModRow& row, size_t n, int slot,
               const ScreenView& view) {
  const int x = kColumnLeft[slot / kRowsPerColumn];
  const int y = kFirstRowTop + (slot % kRowsPerColumn) * kRowStep;
  const std::string id = std::string(kModPrefix) + std::to_string(n);
  const int l = x - 8, t = y - 5, r = x + kColumnWidth + 8, b = y + kRowStep - 4;
  if (view.hover == id) p.rrect(l, t, r, b, 8, kRowHover);
  drawCheckBox(p, x, y + 1, row.On);
  p.text(row.Name, x + 34, y, x + kColumnWidth, y + 22, f.name, kLightText, kOneLineCut);
  // Two lines of the description.
  p.wrappedText(row.Description, x + 34, y + 23, x + kColumnWidth, y + 56, f.description,
                kMutedText, kWrappedCut);
  if (view.focus == id) p.frame(l, t, r, b, 1, kLightText);
  return {id, p.toDevice(l, t, r, b), true};
}

// A link of the page row, or its muted text when it leads nowhere.
button drawPageLink(Painter& p, const Fonts& f, const char* id, const std::string& label, int x,
                    bool enabled, const ScreenView& view) {
  const bool under = enabled && view.hover == id;
  const FontHandle font = under ? p.font("Segoe UI", 14, 400, true) : f.page;
  const int w = p.textWidth(label, font);
  const Colour colour = !enabled ? kDivider : under ? kLightText : accentColour(accent().link);
  p.text(label, x, 480, x + w + 2, 504, font, colour, kOneLine);
  if (enabled && view.focus == id) p.frame(x - 4, 477, x + w + 6, 507, 1, kLightText);
  return {id, p.toDevice(x, 476, x + w + 2, 508), enabled};
}

button drawContinue(Painter& p, const Fonts& f, const ScreenView& view) {
  const accentSet& a = accent();
  Colour top = accentColour(a.hi), bottom = accentColour(a.base);
  if (view.pressed == "mods-continue") {
    top = accentColour(a.base);
    bottom = accentColour(a.lo);
  } else if (view.hover == "mods-continue") {
    top = kHoverTop;
    bottom = accentColour(a.hi);
  }
  p.rrect(kContinueLeft, kContinueTop + 4, kContinueRight, kContinueBottom, 8, accentColour(a.lo));
  p.gradientRound(kContinueLeft, kContinueTop, kContinueRight, kContinueBottom - 4, 8, top, bottom);
  // Centred by its measured width, as the play button's label is.
  static constexpr const char* kLabel = "Продолжить";
  const int w = p.textWidth(kLabel, f.button);
  const int l = (kContinueLeft + kContinueRight - w) / 2;
  p.text(kLabel, l, kContinueTop, l + w + 4, kContinueBottom - 4, f.button, accentColour(a.text),
         kOneLineCentred);
  if (view.focus == "mods-continue") {
    p.frame(kContinueLeft - 5, kContinueTop - 5, kContinueRight + 5, kContinueBottom + 5, 2,
            kLightText);
  }
  return {"mods-continue", p.toDevice(kContinueLeft, kContinueTop, kContinueRight, kContinueBottom),
          true};
}

}  // namespace

int modPages(const UIData& d) {
  const int rows = static_cast<int>(d.OptionalMods.size());
  return std::max(1, (rows + kModsPerPage - 1) / kModsPerPage);
}

std::optional<size_t> modRowOf(const std::string& id) {
  if (!startsWith(id, kModPrefix) || id.size() == kModPrefix.size()) return std::nullopt;
  size_t n = 0;
  for (size_t i = kModPrefix.size(); i < id.size(); ++i) {
    if (id[i] < '0' || id[i] > '9' || n > 100000) return std::nullopt;
    n = n * 10 + static_cast<size_t>(id[i] - '0');
  }
  return n;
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
  const int page = std::clamp(d.OptionalModsPage, 0, pages - 1);
  const size_t first = static_cast<size_t>(page) * kModsPerPage;
  for (size_t n = first; n < d.OptionalMods.size() && n < first + kModsPerPage; ++n)
    buttons.push_back(drawRow(p, f, d.OptionalMods[n], n, static_cast<int>(n - first), view));

  p.rect(0, 462, 880, 463, kDivider);
  if (pages > 1) {
    buttons.push_back(drawPageLink(p, f, "mods-prev", "‹ Назад", 36, page > 0, view));
    const std::string where = format("Страница %d из %d", page + 1, pages);
    p.text(where, 140, 480, 360, 504, f.page, kMutedText, kOneLine);
    buttons.push_back(drawPageLink(p, f, "mods-next", "Далее ›", 360, page + 1 < pages, view));
  }
  buttons.push_back(drawContinue(p, f, view));
  return buttons;
}

void drawOptionalModsLink(Painter& p, const UIData& d, const ScreenView& view,
                          std::vector<button>& buttons) {
  if (!d.HasOptionalMods) return;
  static constexpr const char* kLabel = "Моды по выбору";
  const bool under = view.hover == "mods";
  const FontHandle font = p.font("Segoe UI", 14, 400, under);
  const int w = p.textWidth(kLabel, font);
  const int l = 852 - w - 2;
  p.text(kLabel, l, 272, 852, 296, font, under ? kLightText : accentColour(accent().link),
         kOneLine | kRight);
  if (view.focus == "mods") p.frame(l - 4, 269, 856, 299, 1, kLightText);
  buttons.push_back({"mods", p.toDevice(l, 268, 852, 300), true});
}

}  // namespace tv
