/*
 * Draws the screen that lists files to be fetched through the browser, one page of rows at a time,
 * and returns the clickable areas of that pass. The page number and the placed flags come from
 * UIData, hover and focus from the view, so nothing is kept between passes. A row's link carries
 * the file's index in its id, which blockedPageOf reads back after a click.
 */
#include "ui/guided_screen.h"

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
using screen_parts::kOnline;

using textflags::kOneLine;
using textflags::kOneLineCut;
using textflags::kOneLineRight;
using textflags::kWrappedCut;

constexpr std::string_view kPagePrefix = "blocked-page:";

// Slot 4 starts at y = 160 + 4 * 58 = 392 and its text ends at 434, inside the card that ends at
// 456; a sixth row would run past it.
constexpr int kFirstRowTop = 160;
constexpr int kRowStep = 58;

// Looked up once per drawing pass and shared by its rows; only a hovered link asks for another
// font.
struct Fonts {
  explicit Fonts(Painter& p)
      : title(p.font("Arial Black", 30, 900)),
        hint(p.font("Segoe UI", 15, 400)),
        name(p.font("Segoe UI Semibold", 16, 600)),
        file(p.font("Segoe UI", 13, 400)),
        link(p.font("Segoe UI", 14, 400)),
        button(p.font("Arial Black", 18, 900)) {}
  FontHandle title, hint, name, file, link, button;
};

// A row: the box, the mod and its file, and on the right the link to the
// file's page, or «Найден» once the file is in place.
std::optional<button> drawRow(Painter& p, const Fonts& f, const BlockedFileRow& row, size_t n,
                              int slot, const ScreenView& view) {
  const int y = kFirstRowTop + slot * kRowStep;
  drawCheckBox(p, 36, y + 8, row.Placed);
  p.text(row.ModName, 72, y, 640, y + 22, f.name, kLightText, kOneLineCut);
  p.text(row.FileName, 72, y + 23, 640, y + 42, f.file, kMutedText, kOneLineCut);
  if (row.Placed) {
    p.text("Найден", 660, y + 6, 840, y + 32, f.link, kOnline, kOneLineRight);
    return std::nullopt;
  }
  // Without a page the row still shows, but offers nothing to click.
  if (row.Page.empty()) return std::nullopt;
  static constexpr const char* kLabel = "Открыть страницу";
  // n counts through the whole list, not the page, so the id names the same file whichever page is
  // shown.
  const std::string id = std::string(kPagePrefix) + std::to_string(n);
  const bool under = view.hover == id;
  const FontHandle font = under ? p.font("Segoe UI", 14, 400, true) : f.link;
  // Measured in the font about to be drawn, so text and click area agree: a width of 120 gives l =
  // 718.
  const int w = p.textWidth(kLabel, font);
  const int l = 840 - w - 2;
  p.text(kLabel, l, y + 6, 840, y + 32, font, under ? kLightText : accentColour(accent().link),
         kOneLineRight);
  if (view.focus == id) p.frame(l - 4, y + 3, 844, y + 35, 1, kLightText);
  return button{id, p.toDevice(l, y + 2, 840, y + 36), true};
}

}  // namespace

int blockedPages(const UIData& d) {
  return screen_parts::pagesFor(d.BlockedFiles.size(), kBlockedFilesPerPage);
}

std::optional<size_t> blockedPageOf(const std::string& id) {
  return screen_parts::numberAfter(kPagePrefix, id);
}

std::vector<button> drawGuidedScreen(Painter& p, const UIData& d, const ScreenView& view) {
  const Fonts f(p);
  p.text("Файлы из браузера", 36, 34, 844, 80, f.title, kLightText, kOneLine);
  p.wrappedText(kGuidedDownloadHint, 38, 84, 420, 144, f.hint, kMutedText, kWrappedCut);
  // On a card, as the choice screen's rows are, clear of the sky's airship.
  p.rrect(16, 146, 864, 456, 12, kCard);

  std::vector<button> buttons;
  const int pages = blockedPages(d);
  // A page number past the end, as after the list has shrunk, shows the last page. std::clamp
  // needs pages to be at least 1.
  const int page = std::clamp(d.BlockedFilesPage, 0, pages - 1);
  const size_t first = static_cast<size_t>(page) * kBlockedFilesPerPage;
  for (size_t n = first; n < d.BlockedFiles.size() && n < first + kBlockedFilesPerPage; ++n) {
    auto link = drawRow(p, f, d.BlockedFiles[n], n, static_cast<int>(n - first), view);
    if (link) buttons.push_back(std::move(*link));
  }

  p.rect(0, 462, 880, 463, kDivider);
  // Counts over all files, not just this page's rows.
  const auto found = std::count_if(d.BlockedFiles.begin(), d.BlockedFiles.end(),
                                   [](const BlockedFileRow& row) { return row.Placed; });
  const std::string count =
      format("Найдено %d из %d", static_cast<int>(found), static_cast<int>(d.BlockedFiles.size()));
  p.text(count, 420, 480, 612, 504, f.link, kMutedText, kOneLineRight);
  // Both links are drawn on every page and the flag tells whether there is somewhere to go: on the
  // first of three pages it is false for the previous link and true for the next.
  if (pages > 1) {
    buttons.push_back(
        screen_parts::drawPageLink(p, f.link, "blocked-prev", "‹ Назад", 36, page > 0, view));
    const std::string where = format("Страница %d из %d", page + 1, pages);
    p.text(where, 140, 480, 300, 504, f.link, kMutedText, kOneLine);
    buttons.push_back(screen_parts::drawPageLink(p, f.link, "blocked-next", "Далее ›", 300,
                                                 page + 1 < pages, view));
  }
  buttons.push_back(screen_parts::drawBottomButton(p, f.button, "blocked-cancel", "Отмена", view));
  return buttons;
}

}  // namespace tv
