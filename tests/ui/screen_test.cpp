/*
 * Draws the screen on a recording device and reads the recorded operations back, so layout,
 * colours, texts and click areas are checked without a window or real fonts. A test fills a UIData
 * and, where mouse, focus, scale or animation matter, a ScreenView, then builds a Pass, which
 * draws in its constructor; data changed later needs a new Pass. Operations are found by exact
 * text, kind or rectangle and stand in drawing order. Buttons are often taken by index: play is 0,
 * the footer links 1 to 4, the tools 5 and 6, and an error's details come last. Expected
 * rectangles are device pixels, equal to logical ones at scale 1.
 */
#include "ui/screen.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "base/text.h"
#include "device_print.h"
#include "screen_pass.h"
#include "ui/accent.h"
#include "ui/recording_device.h"

namespace tv {
namespace {

using Kind = DrawOp::Kind;

// Expected colours are written as 0xRRGGBB and take the same conversion as the accent colours, so
// they compare directly with the colour of a recorded operation.
constexpr Colour hex(uint32_t rgb) { return accentColour(rgb); }

// One pass on the recording device.
struct Pass : test::ScreenPass {
  using ScreenPass::ScreenPass;

  // The filled rectangles on the progress bar's row.
  std::vector<DeviceRect> barRects() const {
    std::vector<DeviceRect> out;
    for (const DrawOp* op : all(Kind::Rect)) {
      // Matches the row by its exact edges at scale 1, whatever the columns or colour. At another
      // scale the bar has other edges and this would return an empty list.
      if (op->r.Top == 456 && op->r.Bottom == 460) out.push_back(op->r);
    }
    return out;
  }
  // The key reads family/pixel height/weight/flag, as in "Segoe UI/14/400/true"; the flag turns
  // true for a link under the mouse. The operation must not be null, so callers assert that first.
  std::string fontKeyOf(const DrawOp* op) const { return dev.fontOf(op->font).key; }
};

UIData withNews(std::vector<NewsItem> news) {
  UIData d;
  d.News = std::move(news);
  return d;
}

TEST(Screen, BackgroundSkyAndHeaderComeFirst) {
  const Pass pass{UIData{}};
  const auto& ops = pass.dev.ops;
  // Stops the test here if the list is short, since the next lines index it directly.
  ASSERT_GE(ops.size(), 3u);
  EXPECT_EQ(ops[0].kind, Kind::Transparent);
  EXPECT_EQ(ops[1].kind, Kind::Rect);
  EXPECT_EQ(ops[1].r, (DeviceRect{0, 0, 880, 552}));
  EXPECT_EQ(ops[1].colour, hex(0x0D1A2B));
  EXPECT_EQ(ops[2].kind, Kind::Scene);
  EXPECT_EQ(ops[2].r, (DeviceRect{0, 0, 880, 552}));

  struct Case {
    const char* text;
    DeviceRect r;
    std::string font;
    Colour colour;
    uint32_t flags = 0x820;
  };
  const auto cases = std::to_array<Case>({
      {"Torvelund", {36, 40, 420, 100}, "Arial Black/46/900/false", hex(0xE9EEF5)},
      {"Сервер Velvet Causeway", {38, 104, 420, 128}, "Segoe UI/17/400/false", hex(0x9FB3C8)},
      // The built-in text until a pack has been read, cut with a mark.
      {"Minecraft 1.21.1 · NeoForge",
       {38, 128, 420, 152},
       "Segoe UI/17/400/false",
       hex(0x9FB3C8),
       0x8820},
      {"Новости", {36, 318, 520, 344}, "Arial Black/17/900/false", hex(0xE9EEF5)},
  });
  for (const Case& c : cases) {
    // The lookup compares the whole string, so finding an operation also proves that the text was
    // drawn uncut.
    const DrawOp* op = pass.text(c.text);
    ASSERT_NE(op, nullptr) << c.text;
    EXPECT_EQ(op->r, c.r) << c.text;
    EXPECT_EQ(pass.fontKeyOf(op), c.font) << c.text;
    EXPECT_EQ(op->colour, c.colour) << c.text;
    EXPECT_EQ(op->flags, c.flags) << c.text;
  }
  // The divider above the news.
  bool divider = false;
  // The divider is looked for among the rectangles by position and colour together; where it comes
  // in the drawing order is left open.
  for (const DrawOp* op : pass.all(Kind::Rect)) {
    divider |= op->r == DeviceRect{0, 300, 880, 301} && op->colour == hex(0x2E4560);
  }
  EXPECT_TRUE(divider);
}

TEST(Screen, StatusLineAndDot) {
  struct Case {
    std::shared_ptr<const ServerStatus> status;
    bool statusErr;
    const char* text;
    Colour dot;
  };
  const auto online = std::make_shared<const ServerStatus>(ServerStatus{true, 3, 20, "", ""});
  const auto offline = std::make_shared<const ServerStatus>(ServerStatus{false, 0, 20, "", ""});
  // A known status wins over the error flag: the fourth row sets both and still expects the green
  // dot. The flag matters only while the status pointer is null, where it turns "checking" into
  // "site unavailable". The counts in the text are the second and third fields, 3 and 20.
  const auto cases = std::to_array<Case>({
      {nullptr, false, "Проверяю сервер…", hex(0x9FB3C8)},
      {nullptr, true, "Сайт недоступен", hex(0xE4665A)},
      {online, false, "Сервер работает · 3 из 20", hex(0x58C789)},
      {online, true, "Сервер работает · 3 из 20", hex(0x58C789)},
      {offline, false, "Сервер выключен", hex(0xE4665A)},
  });
  for (const Case& c : cases) {
    UIData d;
    d.Status = c.status;
    d.StatusErr = c.statusErr;
    const Pass pass(d);
    const DrawOp* op = pass.text(c.text);
    ASSERT_NE(op, nullptr) << c.text;
    EXPECT_EQ(op->r, (DeviceRect{58, 172, 420, 200}));
    EXPECT_EQ(op->flags, 0x824u);
    EXPECT_EQ(op->colour, hex(0xE9EEF5));
    EXPECT_EQ(pass.fontKeyOf(op), "Segoe UI Semibold/16/600/false");
    const auto dots = pass.all(Kind::Ellipse);
    // The dot is the only ellipse of the whole screen, so an ellipse added elsewhere would break
    // this test.
    ASSERT_EQ(dots.size(), 1u);
    // The dot is 10 pixels high with its middle at 186, which is also the middle of the text's box
    // from 172 to 200.
    EXPECT_EQ(dots[0]->r, (DeviceRect{38, 181, 48, 191}));
    EXPECT_EQ(dots[0]->colour, c.dot) << c.text;
  }
}

TEST(Screen, AddressOnlyWhenKnown) {
  UIData d;
  d.Address = "play.torvelund.example";
  const Pass with(d);
  const DrawOp* op = with.text("play.torvelund.example");
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->r, (DeviceRect{58, 200, 420, 222}));
  EXPECT_EQ(op->colour, accentColour(accent().link));
  EXPECT_EQ(with.fontKeyOf(op), "Consolas/14/400/false");

  const Pass without{UIData{}};
  // Without an address there is no string to look for, so the row itself is checked: no text may
  // start at 200, where the address line begins.
  for (const DrawOp* text : without.all(Kind::Text)) EXPECT_NE(text->r.Top, 200) << text->text;
}

TEST(Screen, EmptyNewsShowsTheWelcomeItem) {
  const Pass pass{UIData{}};
  // The returned pointer points into the pass's own list of operations, so subtracting the list's
  // start gives the title's index, and one more gives the text drawn after it.
  const DrawOp* title = pass.text("Добро пожаловать!");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->r, (DeviceRect{36, 352, 530, 373}));
  EXPECT_EQ(title->flags, 0x8820u);
  EXPECT_EQ(pass.fontKeyOf(title), "Segoe UI Semibold/15/600/false");
  // Its text follows the title, measured at 494 pixels, muted and wrapped.
  const DrawOp& text = pass.dev.ops[title - pass.dev.ops.data() + 1];
  // rfind with position 0 can match only at the start, which makes this a prefix test; the rest of
  // the welcome text may change freely.
  EXPECT_EQ(text.text.rfind("Нажмите «Играть»", 0), 0u) << text.text;
  // One pixel below the title, which ends at 373.
  EXPECT_EQ(text.r.Top, 374);
  EXPECT_GT(text.r.Bottom, 374 + 14);
  EXPECT_LE(text.r.Bottom, 492);
  EXPECT_EQ(text.colour, hex(0x9FB3C8));
  EXPECT_EQ(text.flags, 0x8810u);
  EXPECT_EQ(pass.fontKeyOf(&text), "Segoe UI/14/400/false");
  // No date.
  for (const DrawOp* op : pass.all(Kind::Text)) {
    // A date is recognised by its font, the one the test with a dated item expects for it.
    EXPECT_NE(pass.fontKeyOf(op), "Consolas/12/400/false") << op->text;
  }
}

TEST(Screen, NewsItemsStartAtOrAbove470) {
  // Title-only items take 34 pixels each: four start at 352, 386, 420 and 454.
  std::vector<NewsItem> news;
  for (int i = 1; i <= 5; ++i) news.push_back({"", "Новость " + std::to_string(i), ""});
  const Pass pass(withNews(news));
  const auto tops = std::to_array<int32_t>({352, 386, 420, 454});
  for (size_t i = 0; i < tops.size(); ++i) {
    const DrawOp* op = pass.text(news[i].Title);
    ASSERT_NE(op, nullptr) << i;
    EXPECT_EQ(op->r.Top, tops[i]);
    EXPECT_EQ(op->r.Bottom, tops[i] + 21);
  }
  // The fifth item would start at 454 + 34 = 488, past the limit of 470, so it is left out whole.
  EXPECT_EQ(pass.text("Новость 5"), nullptr);
}

TEST(Screen, NewsDateTitleAndTextAreLaidOutDownward) {
  const Pass pass(withNews({{"2026-12-30", "Обновление", "Короткий текст"}}));
  const DrawOp* date = pass.text("2026-12-30");
  ASSERT_NE(date, nullptr);
  // The parts stack with one pixel between them: the date takes 352 to 368, the title 369 to 390,
  // and the text begins at 391. Without a date the title moves up to 352.
  EXPECT_EQ(date->r, (DeviceRect{36, 352, 530, 368}));
  EXPECT_EQ(date->colour, accentColour(accent().base));
  EXPECT_EQ(pass.fontKeyOf(date), "Consolas/12/400/false");
  const DrawOp* title = pass.text("Обновление");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->r, (DeviceRect{36, 369, 530, 390}));
  const DrawOp* text = pass.text("Короткий текст");
  ASSERT_NE(text, nullptr);
  // One line of the 14-pixel font in the fixed metric: 17 pixels.
  EXPECT_EQ(text->r, (DeviceRect{36, 391, 530, 408}));
}

TEST(Screen, NewsTextNeverReachesBelow492) {
  std::string longText;
  // 200 words of six code points at 7 pixels come to 8400 pixels, about 17 lines of the 494-pixel
  // column. From 374 to 492 there is room for six lines of 17 pixels, so the text has to be cut.
  for (int i = 0; i < 200; ++i) longText += "слово ";
  // The first item's text fills the column down to 492; the second item does not start.
  {
    const Pass pass(withNews({{"", "Первая", longText}, {"", "Вторая", ""}}));
    const DrawOp* text = nullptr;
    for (const DrawOp* op : pass.all(Kind::Text)) {
      // Found by its rectangle, because the cut string no longer equals longText.
      if (op->r == DeviceRect{36, 374, 530, 492}) text = op;
    }
    ASSERT_NE(text, nullptr);
    // Cut to the lines that fit, the last of them ending in the mark.
    EXPECT_TRUE(endsWith(text->text, "слово…")) << text->text;
    // The mark is one code point but three bytes in UTF-8, hence the 3. What stands before it must
    // be an unchanged beginning of the original.
    EXPECT_TRUE(longText.starts_with(text->text.substr(0, text->text.size() - 3)));
    EXPECT_EQ(pass.text("Вторая"), nullptr);
  }
  // An item that starts at 454 with a date and a title has its text's space
  // run out at 493: the text gets a rectangle of no height.
  {
    std::vector<NewsItem> news;
    for (int i = 1; i <= 3; ++i) news.push_back({"", "Новость " + std::to_string(i), ""});
    news.push_back({"", "Четвёртая", ""});
    news.push_back({"дата", "Пятая", "текст"});
    const Pass pass(withNews(news));
    ASSERT_NE(pass.text("Четвёртая"), nullptr);
    EXPECT_EQ(pass.text("Пятая"), nullptr);  // starts at 488 > 470
  }
  {
    std::vector<NewsItem> news;
    for (int i = 1; i <= 3; ++i) news.push_back({"", "Новость " + std::to_string(i), ""});
    news.push_back({"дата", "Четвёртая", "текст"});  // starts at 454: date to 471, title to 493
    const Pass pass(withNews(news));
    const DrawOp* text = pass.text("текст");
    ASSERT_NE(text, nullptr);
    // 454 plus 16 for the date, 21 for the title and a pixel after each gives 493, already past
    // 492. The bottom is then held at the top, so the height is zero and not negative, and the
    // text is still recorded uncut.
    EXPECT_EQ(text->r.Top, 493);
    EXPECT_EQ(text->r.Bottom, 493);
  }
}

struct ButtonColours {
  Colour shadow, faceTop, faceBottom, label;
};

// Collects the play button's colours from the kinds of operation that draw it: the rounded
// rectangle is the shadow, the gradient the face, the triangle the arrow. A later operation of the
// same kind would overwrite an earlier one, and a missing one leaves its colour at the zero value.
ButtonColours drawnColours(const Pass& pass) {
  ButtonColours colours{};
  for (const DrawOp& op : pass.dev.ops) {
    if (op.kind == Kind::RoundRect) colours.shadow = op.colour;
    // The comma joins both assignments into one statement, so both depend on the condition.
    if (op.kind == Kind::Gradient) colours.faceTop = op.colour, colours.faceBottom = op.bottom;
    if (op.kind == Kind::Triangle) colours.label = op.colour;
  }
  return colours;
}

TEST(Screen, PlayButtonHasFourColourings) {
  const accentSet& a = accent();
  const Colour base = accentColour(a.base), hi = accentColour(a.hi), lo = accentColour(a.lo),
               text = accentColour(a.text);
  struct Case {
    bool enabled;
    const char* hover;
    const char* pressed;
    ButtonColours expected;
    const char* what;
  };
  // The rows fix the precedence: disabled beats pressed, and pressed beats hovered. A press counts
  // even when the mouse has left the button, and hovering another control leaves play at rest.
  const auto cases = std::to_array<Case>({
      {false,
       "play",
       "play",
       {hex(0x10243A), hex(0x16304B), hex(0x16304B), hex(0x9FB3C8)},
       "disabled"},
      {true, "play", "play", {lo, base, lo, text}, "pressed"},
      {true, "", "play", {lo, base, lo, text}, "pressed, mouse moved away"},
      {true, "play", "", {lo, hex(0xFF8C78), hi, text}, "hovered"},
      {true, "site", "", {lo, hi, base, text}, "resting"},
  });
  for (const Case& c : cases) {
    UIData d;
    d.PlayEnabled = c.enabled;
    ScreenView view;
    view.hover = c.hover;
    view.pressed = c.pressed;
    const Pass pass(d, view);
    const ButtonColours colours = drawnColours(pass);
    EXPECT_EQ(colours.shadow, c.expected.shadow) << c.what;
    EXPECT_EQ(colours.faceTop, c.expected.faceTop) << c.what;
    EXPECT_EQ(colours.faceBottom, c.expected.faceBottom) << c.what;
    EXPECT_EQ(colours.label, c.expected.label) << c.what;
    const DrawOp* label = pass.text("Играть");
    ASSERT_NE(label, nullptr) << c.what;
    // The expected label colour was compared with the arrow above; here the text is held to the
    // same one.
    EXPECT_EQ(label->colour, c.expected.label) << c.what;
    ASSERT_FALSE(pass.buttons.empty());
    EXPECT_EQ(pass.buttons[0].enabled, c.enabled) << c.what;
  }

  // Shadow and face geometry, the face 4 pixels higher.
  const Pass pass{UIData{}};
  const auto shadow = pass.all(Kind::RoundRect);
  ASSERT_EQ(shadow.size(), 1u);
  EXPECT_EQ(shadow[0]->r, (DeviceRect{566, 326, 852, 402}));
  EXPECT_EQ(shadow[0]->d, 8);
  const auto clip = pass.all(Kind::Clip);
  ASSERT_EQ(clip.size(), 1u);
  // The clip reaches one pixel further right and down than the face: 853 and 399 against 852 and
  // 398.
  EXPECT_EQ(clip[0]->r, (DeviceRect{566, 322, 853, 399}));
  EXPECT_EQ(pass.all(Kind::Gradient).at(0)->r, (DeviceRect{566, 322, 852, 398}));
}

TEST(Screen, ArrowAndLabelAreCentredOn709) {
  // "Arial Black" 26 at scale 1 measures 13 pixels per letter.
  struct Case {
    std::string label, shown;
    int w;
  };
  // An empty label falls back to the built-in one, so the first two rows expect the same picture.
  const auto cases = std::to_array<Case>({
      {"", "Играть", 6 * 13},
      {"Играть", "Играть", 6 * 13},
      {"Обновить сборку", "Обновить сборку", 15 * 13},
  });
  for (const Case& c : cases) {
    UIData d;
    d.PlayLabel = c.label;
    const Pass pass(d);
    // The group is the arrow of 18 pixels, a gap of 12 and the label; g is half its width, rounded
    // down. For a label of 78 pixels g is 54: the arrow spans 655 to 673 and the label starts at
    // 685. For 195 pixels, 225 / 2 gives 112.
    const int g = (c.w + 30) / 2;
    const auto arrow = pass.all(Kind::Triangle);
    ASSERT_EQ(arrow.size(), 1u);
    EXPECT_EQ(arrow[0]->p[0], (DevicePoint{709 - g, 349})) << c.shown;
    EXPECT_EQ(arrow[0]->p[1], (DevicePoint{709 - g, 371}));
    EXPECT_EQ(arrow[0]->p[2], (DevicePoint{727 - g, 360}));
    const DrawOp* label = pass.text(c.shown);
    ASSERT_NE(label, nullptr) << c.shown;
    // The label's box is 4 pixels wider than its measured text.
    EXPECT_EQ(label->r, (DeviceRect{739 - g, 322, 743 + c.w - g, 398})) << c.shown;
    EXPECT_EQ(label->flags, 0x824u);
    EXPECT_EQ(pass.fontKeyOf(label), "Arial Black/26/900/false");
  }
}

TEST(Screen, ErrorReplacesPhaseAndDetailStays) {
  UIData d;
  d.Phase = "Проверяю сборку…";
  d.Detail = "3 из 10";
  {
    const Pass pass(d);
    const DrawOp* phase = pass.text("Проверяю сборку…");
    ASSERT_NE(phase, nullptr);
    EXPECT_EQ(phase->r, (DeviceRect{566, 414, 852, 452}));
    EXPECT_EQ(phase->colour, hex(0xE9EEF5));
    EXPECT_EQ(phase->flags, 0x8810u);
    EXPECT_EQ(pass.fontKeyOf(phase), "Segoe UI Semibold/14/600/false");
  }
  // The phase stays set, so its absence below shows that the error takes its place in the same
  // box, while the detail keeps its own.
  d.Error = "index.toml: ответ 404";
  const Pass pass(d);
  EXPECT_EQ(pass.text("Проверяю сборку…"), nullptr);
  const DrawOp* error = pass.text("index.toml: ответ 404");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->r, (DeviceRect{566, 414, 852, 452}));
  EXPECT_EQ(error->colour, hex(0xE4665A));
  const DrawOp* detail = pass.text("3 из 10");
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->r, (DeviceRect{566, 466, 852, 504}));
  EXPECT_EQ(detail->colour, hex(0x9FB3C8));
  EXPECT_EQ(detail->flags, 0x8810u);
  EXPECT_EQ(pass.fontKeyOf(detail), "Segoe UI/12/400/false");
}

TEST(Screen, ProgressBarFollowsTheFraction) {
  const DeviceRect track{566, 456, 852, 460};
  struct Case {
    double fraction;
    int64_t anim;
    std::vector<DeviceRect> expected;
  };
  // Fractions from 0 to 1 fill the 286-pixel track: 0.5 gives 143 pixels, ending at 709. Above 1,
  // even slightly, or NaN, there is no bar at all. A negative value of any size shows the moving
  // segment, 80 pixels wide, whose left edge is 486 + 6 * step before clipping: step 30 gives 666
  // to 746. It needs (286 + 80) / 6 = 61 steps to cross, so step 61 looks like step 0. The last
  // row has a count beyond 32 bits that still comes out as step 30.
  const auto cases = std::to_array<Case>({
      {2, 0, {}},
      {1.0001, 0, {}},
      {std::nan(""), 0, {}},
      {0, 0, {track}},
      {0.001, 0, {track}},  // less than one pixel
      {0.5, 0, {track, {566, 456, 709, 460}}},
      {1, 0, {track, {566, 456, 852, 460}}},
      // The moving segment, clipped to the track.
      {-1, 0, {track}},
      {-1, 1, {track, {566, 456, 572, 460}}},
      {-1, 30, {track, {666, 456, 746, 460}}},
      {-1, 50, {track, {786, 456, 852, 460}}},
      {-1, 60, {track, {846, 456, 852, 460}}},
      {-1, 61, {track}},
      {-1, 62, {track, {566, 456, 572, 460}}},
      {-0.5, 61 * 1000000007LL + 30, {track, {666, 456, 746, 460}}},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    UIData d;
    d.Fraction = cases[i].fraction;
    ScreenView view;
    view.anim = cases[i].anim;
    const Pass pass(d, view);
    EXPECT_EQ(pass.barRects(), cases[i].expected) << "case " << i;
    // The track first, then the fill on it.
    int onBar = 0;
    for (const DrawOp* op : pass.all(Kind::Rect)) {
      if (op->r.Top != 456 || op->r.Bottom != 460) continue;
      // The counter rises only for rectangles on the bar's row, so the first must have the track's
      // colour and a later one the accent's.
      EXPECT_EQ(op->colour, onBar++ == 0 ? hex(0x16304B) : accentColour(accent().base));
    }
  }
}

TEST(Screen, FooterLinksArePlacedByTheirMeasuredWidths) {
  // "Segoe UI" 14 at scale 1 measures 7 pixels per letter.
  struct Link {
    const char* id;
    const char* label;
    int x, w;
  };
  // Each link starts 28 pixels after the measured end of the one before: 36 + 119 + 28 = 183 for
  // the second. The 2 pixels of slack in a link's box are not counted in that distance.
  const auto links = std::to_array<Link>({
      {"account", "Аккаунт Microsoft", 36, 17 * 7},
      {"folder", "Папка игры", 36 + 17 * 7 + 28, 10 * 7},
      {"site", "Сайт", 36 + 27 * 7 + 56, 4 * 7},
      {"discord", "Discord", 36 + 31 * 7 + 84, 7 * 7},
  });
  UIData d;
  d.PlayEnabled = true;
  ScreenView view;
  view.hover = "site";
  const Pass pass(d, view);
  ASSERT_EQ(pass.buttons.size(), 7u);
  EXPECT_EQ(pass.buttons[0].id, "play");
  EXPECT_EQ(pass.buttons[0].r, (DeviceRect{566, 322, 852, 402}));
  EXPECT_TRUE(pass.buttons[0].enabled);
  for (size_t i = 0; i < links.size(); ++i) {
    const Link& l = links[i];
    const DrawOp* op = pass.text(l.label);
    ASSERT_NE(op, nullptr) << l.label;
    EXPECT_EQ(op->r, (DeviceRect{l.x, 520, l.x + l.w + 2, 544})) << l.label;
    EXPECT_EQ(op->flags, 0x820u);
    // Only the link under the mouse turns light and changes its font; the others keep the accent's
    // link colour.
    const bool under = std::string_view(l.id) == "site";
    EXPECT_EQ(op->colour, under ? hex(0xE9EEF5) : accentColour(accent().link)) << l.label;
    EXPECT_EQ(pass.fontKeyOf(op), under ? "Segoe UI/14/400/true" : "Segoe UI/14/400/false");
    // The play button is recorded first, so link i is button i + 1.
    const button& b = pass.buttons[i + 1];
    EXPECT_EQ(b.id, l.id);
    // The click area is 4 pixels taller than the text's box above and below.
    EXPECT_EQ(b.r, (DeviceRect{l.x, 516, l.x + l.w + 2, 548})) << l.label;
    EXPECT_TRUE(b.enabled);
  }
  bool divider = false;
  for (const DrawOp* op : pass.all(Kind::Rect)) {
    divider |= op->r == DeviceRect{0, 512, 880, 513} && op->colour == hex(0x2E4560);
  }
  EXPECT_TRUE(divider);
}

TEST(Screen, ToolLinksSitRightAlignedAtTheTop) {
  ScreenView view;
  view.hover = "log";
  const Pass pass(UIData{}, view);
  ASSERT_EQ(pass.buttons.size(), 7u);
  // 7 pixels a letter: «Журнал» is 42 wide and ends at 852 with its 2
  // pixels of slack; «Проверить файлы» (105) ends 24 pixels before it.
  const button& repair = pass.buttons[5];
  const button& log = pass.buttons[6];
  EXPECT_EQ(repair.id, "repair");
  EXPECT_EQ(repair.r, (DeviceRect{677, 8, 784, 40}));
  EXPECT_EQ(log.id, "log");
  EXPECT_EQ(log.r, (DeviceRect{808, 8, 852, 40}));
  // Default data leaves the play button disabled, but the tool links work regardless.
  EXPECT_TRUE(repair.enabled && log.enabled);
  const DrawOp* logText = pass.text("Журнал");
  ASSERT_NE(logText, nullptr);
  EXPECT_EQ(pass.fontKeyOf(logText), "Segoe UI/14/400/true");
  EXPECT_EQ(logText->colour, hex(0xE9EEF5));
}

TEST(Screen, AnErrorTakesTheClickForItsDetails) {
  struct Case {
    std::string error;
    bool details;
  };
  const auto cases = std::to_array<Case>({{"Ошибка: нет соединения с сайтом", true}, {"", false}});
  for (size_t i = 0; i < cases.size(); ++i) {
    UIData d;
    d.Error = cases[i].error;
    // With this fraction a bar would normally be drawn, so an empty row in the error case is the
    // error's doing.
    d.Fraction = 0.5;
    const Pass pass(d);
    EXPECT_EQ(pass.text("Подробнее") != nullptr, cases[i].details) << "case " << i;
    // The link stands where the bar would.
    EXPECT_EQ(pass.barRects().empty(), cases[i].details) << "case " << i;
    ASSERT_EQ(pass.buttons.size(), cases[i].details ? 8u : 7u) << "case " << i;
    if (!cases[i].details) continue;
    const button& details = pass.buttons.back();
    EXPECT_EQ(details.id, "details");
    // The click area covers the error's text box and the bar's row, and ends at 466, where the
    // detail text begins.
    EXPECT_EQ(details.r, (DeviceRect{566, 414, 852, 466}));
    EXPECT_TRUE(details.enabled);
  }
}

TEST(Screen, ANoticeStandsInPlaceOfThePhaseButNotOfAnError) {
  UIData d;
  d.Phase = "Скачиваю обновление…";
  d.Notice = "Лаунчер обновлён до 1.0.1";
  // The temporary Pass lives until the end of the full expression, so comparing the pointer here
  // is valid; kept for a later line, it would dangle.
  EXPECT_NE(Pass(d).text(d.Notice), nullptr);
  EXPECT_EQ(Pass(d).text(d.Phase), nullptr);
  // Error, notice and phase share one place in that order, and here all three are set.
  d.Error = "Ошибка: нет соединения с сайтом";
  EXPECT_EQ(Pass(d).text(d.Notice), nullptr);
}

TEST(Screen, ButtonsAreInDevicePixels) {
  ScreenView view;
  view.scale = 1.25;
  const Pass pass(UIData{}, view);
  ASSERT_EQ(pass.buttons.size(), 7u);
  // Edges are scaled one by one and halves go up: 566 * 1.25 = 707.5 becomes 708, 322 gives 402.5
  // and becomes 403, and 402 gives 502.5 and becomes 503.
  EXPECT_EQ(pass.buttons[0].r, (DeviceRect{708, 403, 1065, 503}));
  EXPECT_FALSE(pass.buttons[0].enabled);
  // The first link: 17 letters of the 18-pixel font (9 pixels each) are 153
  // device pixels, 123 logical (122.4 rounded up); 36 + 123 + 2 = 161 logical.
  EXPECT_EQ(pass.buttons[1].r, (DeviceRect{45, 645, 201, 685}));
  EXPECT_EQ(pass.all(Kind::Scene).at(0)->r, (DeviceRect{0, 0, 1100, 690}));
}

TEST(Screen, VersionTextNamesThePackWhenKnown) {
  {
    const Pass pass{UIData{}};
    const DrawOp* op = pass.text("лаунчер 1.0.0");
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->r, (DeviceRect{500, 520, 852, 544}));
    EXPECT_EQ(op->flags, 0x822u);
    EXPECT_EQ(op->colour, hex(0x9FB3C8));
    EXPECT_EQ(pass.fontKeyOf(op), "Segoe UI/12/400/false");
  }
  UIData d;
  d.PackVersion = "5.2";
  const Pass pass(d);
  // The separator belongs to the pack's part: without a pack version the line is the launcher's
  // version alone.
  EXPECT_NE(pass.text("сборка 5.2 · лаунчер 1.0.0"), nullptr);
}

TEST(Screen, HeaderNamesThePacksVersions) {
  struct Case {
    std::map<std::string, std::string> versions;
    const char* line;
  };
  // The minecraft entry decides. Without it the whole built-in line is used, so a lone neoforge
  // version is ignored; with it alone, the loader's name is dropped too.
  const auto cases = std::to_array<Case>({
      {{}, "Minecraft 1.21.1 · NeoForge"},
      {{{"minecraft", "1.20.4"}, {"neoforge", "20.4.237"}}, "Minecraft 1.20.4 · NeoForge 20.4.237"},
      {{{"minecraft", "1.21.4"}}, "Minecraft 1.21.4"},
      {{{"neoforge", "21.1.77"}}, "Minecraft 1.21.1 · NeoForge"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    UIData d;
    d.PackVersions = cases[i].versions;
    const Pass pass(d);
    const DrawOp* line = pass.text(cases[i].line);
    ASSERT_NE(line, nullptr) << "case " << i;
    EXPECT_EQ(line->r, (DeviceRect{38, 128, 420, 152})) << "case " << i;
  }
}

// The recording metric: a 14-pixel font is 7 pixels a code point and 17 a
// line, so the 286 × 38 phase box holds two lines of 40 code points.
TEST(Screen, TextsThatDoNotFitEndInAMarkOnTheirLastWholeLine) {
  const std::string longPhase =
      "Игра запускается… Первый запуск долгий: Prism скачивает Minecraft и Java, а потом ещё "
      "библиотеки и ресурсы игры.";
  for (double scale : {1.0, 1.5}) {
    UIData d;
    d.Phase = longPhase;
    // One word without spaces, so the cut has no word start to go back to and must fall inside it.
    d.Detail = std::string(200, 'x');
    ScreenView view;
    view.scale = scale;
    const Pass pass(d, view);
    for (const auto& [box, whole] : {std::pair{DeviceRect{566, 414, 852, 452}, longPhase},
                                     std::pair{DeviceRect{566, 466, 852, 504}, d.Detail}}) {
      // The boxes go through the same rounding as the drawing, so an exact comparison of
      // rectangles still finds the texts at scale 1.5.
      const DeviceRect r{toDevice(box.Left, scale), toDevice(box.Top, scale),
                         toDevice(box.Right, scale), toDevice(box.Bottom, scale)};
      const DrawOp* drawn = nullptr;
      for (const DrawOp* op : pass.all(Kind::Text)) {
        if (op->r == r) drawn = op;
      }
      ASSERT_NE(drawn, nullptr) << scale;
      ASSERT_TRUE(endsWith(drawn->text, "…")) << drawn->text;
      const std::string kept = drawn->text.substr(0, drawn->text.size() - 3);
      EXPECT_TRUE(whole.starts_with(kept)) << drawn->text;
      // It fits the box whole, and one code point more would not have.
      RecordingDevice probe;
      const FontHandle font = drawn->font;
      // A font handle has meaning only together with the font list it came from, so the probe
      // takes over the pass's list before measuring.
      probe.fonts = pass.dev.fonts;
      const DeviceRect laid =
          probe.measureText(drawn->text, {0, 0, r.Right - r.Left, 0}, font, 0xC10);
      EXPECT_LE(laid.Bottom - laid.Top, r.Bottom - r.Top) << drawn->text;
      EXPECT_LE(laid.Right - laid.Left, r.Right - r.Left) << drawn->text;
    }
    // A text that fits is drawn as it is.
    d.Phase = "Сверяю файлы…";
    EXPECT_NE(Pass(d, view).text("Сверяю файлы…"), nullptr);
  }
  // A cut inside a short word goes back to the word's start.
  UIData d;
  d.Error =
      "Ошибка: aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp";
  const Pass pass(d);
  const DrawOp* error = nullptr;
  for (const DrawOp* op : pass.all(Kind::Text)) {
    if (op->r == DeviceRect{566, 414, 852, 452}) error = op;
  }
  ASSERT_NE(error, nullptr);
  ASSERT_TRUE(endsWith(error->text, "…")) << error->text;
  const std::string kept = error->text.substr(0, error->text.size() - 3);
  ASSERT_TRUE(d.Error.starts_with(kept)) << error->text;
  // The byte after the kept part must be a space, so the cut fell exactly at the end of a whole
  // word.
  EXPECT_EQ(d.Error[kept.size()], ' ') << error->text;
}

TEST(Screen, FocusMarkFramesTheFocusedControl) {
  // Counts rectangles in the light colour. Texts use that colour too but are another kind of
  // operation, so without focus the count is 0, and a frame adds four, one for each side.
  auto lightFrames = [](const Pass& pass) {
    int n = 0;
    for (const DrawOp* op : pass.all(Kind::Rect)) n += op->colour == hex(0xE9EEF5);
    return n;
  };
  UIData d;
  d.PlayEnabled = true;
  EXPECT_EQ(lightFrames(Pass(d)), 0);
  ScreenView view;
  view.focus = "play";
  const Pass onPlay(d, view);
  EXPECT_EQ(lightFrames(onPlay), 4);
  bool top = false;
  // The top side lies 5 pixels outside the button on the left, right and top, and is 2 pixels
  // thick.
  for (const DrawOp* op : onPlay.all(Kind::Rect)) top |= op->r == DeviceRect{561, 317, 857, 319};
  EXPECT_TRUE(top);
  // The disabled play button shows no mark.
  d.PlayEnabled = false;
  // The view still names play as focused; the disabled state alone suppresses the frame.
  EXPECT_EQ(lightFrames(Pass(d, view)), 0);
  // A link's frame sits around its recorded area.
  view.focus = "site";
  const Pass onSite(d, view);
  EXPECT_EQ(lightFrames(onSite), 4);
  const button& site = onSite.buttons[3];
  ASSERT_EQ(site.id, "site");
  bool around = false;
  for (const DrawOp* op : onSite.all(Kind::Rect)) {
    // The frame's left side lies outside the click area, but its top is 517, one pixel below the
    // area's top of 516 and three above the text's box at 520.
    around |= op->colour == hex(0xE9EEF5) && op->r.Left < site.r.Left && op->r.Top == 517;
  }
  EXPECT_TRUE(around);
}

}  // namespace
}  // namespace tv
