/*
 * Paints the main window from UIData and ScreenView in one pass and returns its clickable areas.
 * drawScreen lays the background, then either hands over to the guided or the choice screen or
 * calls the section functions here, which place everything on the painter's logical grid. Buttons
 * are converted to device pixels as they are added. Their order in the list matters, as onTab
 * walks it and hitTest takes the first match. Hover, press and focus are read from the view and
 * never changed here.
 */
#include "ui/screen.h"

#include <algorithm>

#include "base/version.h"
#include "ui/accent.h"
#include "ui/choice_screen.h"
#include "ui/guided_screen.h"
#include "ui/screen_links.h"
#include "ui/screen_parts.h"

namespace tv {
namespace {

// #RRGGBB as the painter takes it.
constexpr Colour hex(uint32_t rgb) { return accentColour(rgb); }

using screen_parts::kBackground;
using screen_parts::kDivider;
using screen_parts::kHoverTop;
using screen_parts::kLightText;
using screen_parts::kMutedText;
using screen_parts::kOnline;
constexpr Colour kAlert = hex(0xE4665A);
constexpr Colour kInactiveFace = hex(0x16304B);  // also the progress track
constexpr Colour kInactiveShadow = hex(0x10243A);

using textflags::kOneLine;
using textflags::kOneLineCentred;
using textflags::kOneLineCut;
using textflags::kOneLineRight;
using textflags::kWrappedCut;

const NewsItem kWelcome{
    "", "Добро пожаловать!",
    "Нажмите «Играть»: лаунчер сам скачает и обновит сборку, откроет игру и подключит к "
    "серверу. В первый раз войдите в аккаунт Microsoft в окне Prism — это нужно один раз."};

// The fonts of the screen, fetched from the cache once per pass.
struct Fonts {
  // The handles come from this painter's device at its scale, so a Fonts object belongs with the
  // painter it was built from.
  explicit Fonts(Painter& p)
      : title(p.font("Arial Black", 46, 900)),
        subtitle(p.font("Segoe UI", 17, 400)),
        status(p.font("Segoe UI Semibold", 16, 600)),
        address(p.font("Consolas", 14, 400)),
        heading(p.font("Arial Black", 17, 900)),
        newsDate(p.font("Consolas", 12, 400)),
        newsTitle(p.font("Segoe UI Semibold", 15, 600)),
        newsText(p.font("Segoe UI", 14, 400)),
        playLabel(p.font("Arial Black", 26, 900)),
        phase(p.font("Segoe UI Semibold", 14, 600)),
        detail(p.font("Segoe UI", 12, 400)),
        version(p.font("Segoe UI", 12, 400)) {}
  FontHandle title, subtitle, status, address, heading, newsDate, newsTitle, newsText, playLabel,
      phase, detail, version;
};

// The focus mark: a frame of the given thickness just outside the area.
void drawFocusMark(Painter& p, int l, int t, int r, int b, int thickness) {
  // Painter::frame draws inward from the edges it is given, so callers pass an area already
  // widened: the play button's 566 to 852 arrives as 561 to 857.
  p.frame(l, t, r, b, thickness, kLightText);
}

void drawHeader(Painter& p, const Fonts& f, const UIData& d) {
  p.text("Torvelund", 36, 40, 420, 100, f.title, kLightText, kOneLine);
  p.text("Сервер Velvet Causeway", 38, 104, 420, 128, f.subtitle, kMutedText, kOneLine);
  // The pack's own versions, cut with a mark if a pack names long ones.
  p.text(gameLine(d), 38, 128, 420, 152, f.subtitle, kMutedText, kOneLineCut);
}

void drawStatus(Painter& p, const Fonts& f, const UIData& d) {
  std::string text;
  Colour dot;
  // A status that is present wins over StatusErr, so the error shows just when there is no status
  // at all. Each branch must set dot, which has no starting value.
  if (d.Status && d.Status->Online) {
    text = "Сервер работает · " + std::to_string(d.Status->Players) + " из " +
           std::to_string(d.Status->Max);
    dot = kOnline;
  } else if (d.Status) {
    text = "Сервер выключен";
    dot = kAlert;
  } else if (d.StatusErr) {
    text = "Сайт недоступен";
    dot = kAlert;
  } else {
    text = "Проверяю сервер…";
    dot = kMutedText;
  }
  // The dot's middle, y = 186, is also the middle of the text row from 172 to 200.
  p.ellipse(38, 181, 48, 191, dot);
  p.text(text, 58, 172, 420, 200, f.status, kLightText, kOneLineCentred);
  if (!d.Address.empty()) {
    p.text(d.Address, 58, 200, 420, 222, f.address, accentColour(accent().link), kOneLine);
  }
}

void drawNews(Painter& p, const Fonts& f, const UIData& d) {
  p.rect(0, 300, 880, 301, kDivider);
  p.text("Новости", 36, 318, 520, 344, f.heading, kLightText, kOneLine);

  const Colour dateColour = accentColour(accent().base);
  // y is the running top of the next row, passed by reference so that each item moves it on for
  // the one after. An empty field takes no row.
  auto drawItem = [&](const NewsItem& item, int& y) {
    if (!item.Date.empty()) {
      p.text(item.Date, 36, y, 530, y + 16, f.newsDate, dateColour, kOneLine);
      y += 17;
    }
    if (!item.Title.empty()) {
      p.text(item.Title, 36, y, 530, y + 21, f.newsTitle, kLightText, kOneLineCut);
      y += 22;
    }
    if (!item.Text.empty()) {
      // No news text reaches below y = 492; where the space has run out the
      // text gets a rectangle of no height rather than an upside-down one.
      const int h = std::max(0, std::min(p.measure(item.Text, 494, f.newsText), 492 - y));
      // For a text measured at 40 pixels with y = 480, h is 12, and wrappedText shortens the text
      // to what that height holds.
      p.wrappedText(item.Text, 36, y, 530, y + h, f.newsText, kMutedText, kWrappedCut);
      y += h;
    }
    y += 12;
  };

  int y = 352;
  if (d.News.empty()) {
    drawItem(kWelcome, y);
    return;
  }
  for (const NewsItem& item : d.News) {
    // An item may still start at y = 470: its date and title then end at 508, above the footer's
    // line at 512, and its text gets no height.
    if (y > 470) break;
    drawItem(item, y);
  }
}

struct PlayButtonColours {
  Colour shadow, faceTop, faceBottom, label;
};

PlayButtonColours playButtonColours(const UIData& d, const ScreenView& view) {
  const accentSet& a = accent();
  // The order of the tests sets the priority. A disabled button looks inactive whatever the mouse
  // does, and the pressed look comes before hover because a pressed button is usually hovered too.
  if (!d.PlayEnabled) return {kInactiveShadow, kInactiveFace, kInactiveFace, kMutedText};
  if (view.pressed == "play") {
    return {accentColour(a.lo), accentColour(a.base), accentColour(a.lo), accentColour(a.text)};
  }
  if (view.hover == "play") {
    return {accentColour(a.lo), kHoverTop, accentColour(a.hi), accentColour(a.text)};
  }
  return {accentColour(a.lo), accentColour(a.hi), accentColour(a.base), accentColour(a.text)};
}

button drawPlay(Painter& p, const Fonts& f, const UIData& d, const ScreenView& view) {
  const PlayButtonColours colours = playButtonColours(d, view);
  // The shadow is the same shape 4 pixels lower and must be painted first, so that the face leaves
  // just its bottom edge showing. The button's click area takes in both, from 322 to 402.
  p.rrect(566, 326, 852, 402, 8, colours.shadow);
  p.gradientRound(566, 322, 852, 398, 8, colours.faceTop, colours.faceBottom);

  // Both arms of the conditional yield a temporary string, which the const reference keeps alive
  // to the end of the function.
  const std::string& label = d.PlayLabel.empty() ? std::string("Играть") : d.PlayLabel;
  // Arrow, a 12-pixel gap and the label, W + 30 wide, centred on x = 709.
  const int w = p.textWidth(label, f.playLabel);
  // For w = 100, g is 65: the arrow spans 644 to 662 and the label starts at 674, so the group
  // runs from 644 to 774 around 709. The label's box is 4 pixels wider than the measured text.
  const int g = (w + 30) / 2;
  p.triangle(709 - g, 349, 709 - g, 371, 727 - g, 360, colours.label);
  p.text(label, 739 - g, 322, 743 + w - g, 398, f.playLabel, colours.label, kOneLineCentred);
  if (view.focus == "play" && d.PlayEnabled) drawFocusMark(p, 561, 317, 857, 407, 2);
  return {"play", p.toDevice(566, 322, 852, 402), d.PlayEnabled};
}

void drawBar(Painter& p, double fraction, int64_t anim) {
  // Above 1, or not a number: no bar at all.
  if (!(fraction <= 1)) return;
  p.rect(566, 456, 852, 460, kInactiveFace);
  const Colour fill = accentColour(accent().base);
  // The track is 286 pixels wide, so 0.5 fills 143 of them, from 566 to 709. At 0 the empty track
  // remains.
  if (fraction >= 0) {
    const int w = static_cast<int>(286 * fraction);
    if (w > 0) p.rect(566, 456, 566 + w, 460, fill);
    return;
  }
  // Work of open length: an 80-pixel segment crosses the track 6 pixels per
  // frame, 61 frames a sweep. (6 × anim) mod 366 is taken as 6 × (anim mod 61)
  // so that no frame count can overflow it.
  int64_t frame = anim % 61;
  // The remainder of a negative count is negative in C++; this brings it back into 0 to 60.
  if (frame < 0) frame += 61;
  const int pos = static_cast<int>(6 * frame);
  // The segment is cut to the track at both ends. Frame 0 shows nothing, frame 10 shows 566 to
  // 626, frame 30 the full 666 to 746, and frame 60 the last 6 pixels, 846 to 852.
  const int left = std::max(566, pos + 486);
  const int right = std::min(852, pos + 566);
  if (right > left) p.rect(left, 456, right, 460, fill);
}

void drawProgress(Painter& p, const Fonts& f, const UIData& d, const ScreenView& view) {
  // One message shows at a time: an error hides the notice, and a notice hides the phase. The
  // detail text below is drawn in every case.
  if (!d.Error.empty()) {
    p.wrappedText(d.Error, 566, 414, 852, 452, f.phase, kAlert, kWrappedCut);
  } else {
    const std::string& line = d.Notice.empty() ? d.Phase : d.Notice;
    p.wrappedText(line, 566, 414, 852, 452, f.phase, kLightText, kWrappedCut);
  }
  // An error's details link stands where the bar would.
  if (d.Error.empty()) drawBar(p, d.Fraction, view.anim);
  p.wrappedText(d.Detail, 566, 466, 852, 504, f.detail, kMutedText, kWrappedCut);
}

void drawFooter(Painter& p, const Fonts& f, const UIData& d, const ScreenView& view,
                std::vector<button>& buttons) {
  p.rect(0, 512, 880, 513, kDivider);
  static constexpr std::pair<const char*, const char*> kLinks[] = {
      {"account", "Аккаунт Microsoft"},
      {"folder", "Папка игры"},
      {"site", "Сайт"},
      {"discord", "Discord"},
  };
  const Colour link = accentColour(accent().link);
  int x = 36;
  // Each link starts where the measured width of the one before puts it. A first label 60 pixels
  // wide gets the click area 36 to 98, and the next link begins at 124.
  for (const auto& [id, label] : kLinks) {
    const bool under = view.hover == id;
    const FontHandle font = p.font("Segoe UI", 14, 400, under);
    const int w = p.textWidth(label, font);
    p.text(label, x, 520, x + w + 2, 544, font, under ? kLightText : link, kOneLine);
    if (view.focus == id) drawFocusMark(p, x - 4, 517, x + w + 6, 547, 1);
    // The click area reaches 4 pixels above and below the text's box, which makes the link easier
    // to hit.
    buttons.push_back({id, p.toDevice(x, 516, x + w + 2, 548), true});
    x += w + 28;
  }

  std::string version = std::string("лаунчер ") + launcherVersion;
  if (!d.PackVersion.empty()) version = "сборка " + d.PackVersion + " · " + version;
  // The text is aligned right, so the launcher's part keeps its place at the edge whether or not a
  // pack version stands before it.
  p.text(version, 500, 520, 852, 544, f.version, kMutedText, kOneLineRight);
}

}  // namespace

std::string gameLine(const UIData& d) {
  // Without a Minecraft version the whole fixed line is used, even if a NeoForge version is known.
  // With Minecraft "1.20.4" alone the result is "Minecraft 1.20.4".
  const auto minecraft = d.PackVersions.find("minecraft");
  if (minecraft == d.PackVersions.end() || minecraft->second.empty())
    return "Minecraft 1.21.1 · NeoForge";
  std::string line = "Minecraft " + minecraft->second;
  const auto neoforge = d.PackVersions.find("neoforge");
  if (neoforge != d.PackVersions.end() && !neoforge->second.empty())
    line += " · NeoForge " + neoforge->second;
  return line;
}

std::vector<button> drawScreen(Painter& p, const UIData& d, const ScreenView& view) {
  p.transparentText();
  p.rect(0, 0, kLogicalWidth, kLogicalHeight, kBackground);
  p.scene();
  // Both other screens are drawn over the background and scene just painted, and return their own
  // buttons in place of these. If both flags are set, the guided screen wins.
  if (d.GuidingDownloads) return drawGuidedScreen(p, d, view);
  if (d.ChoosingMods) return drawChoiceScreen(p, d, view);

  const Fonts fonts(p);
  drawHeader(p, fonts, d);
  drawStatus(p, fonts, d);
  drawNews(p, fonts, d);

  std::vector<button> buttons;
  buttons.reserve(8);
  // Play goes in first, so Tab without a focus starts there when it is enabled; the footer links
  // follow in reading order.
  buttons.push_back(drawPlay(p, fonts, d, view));
  drawProgress(p, fonts, d, view);
  drawFooter(p, fonts, d, view, buttons);
  drawOptionalModsLink(p, d, view, buttons);
  drawToolLinks(p, view, buttons);
  drawDetailsLink(p, d, view, buttons);
  return buttons;
}

}  // namespace tv
