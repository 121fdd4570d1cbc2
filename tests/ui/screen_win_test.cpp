// The GDI back end: the screen drawn into a real bitmap, checked in flat
// areas only, since glyph and edge smoothing differ between systems.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "art/sky.h"
#include "ui/accent.h"
#include "ui/dib_win.h"
#include "ui/gdi_device_win.h"
#include "ui/gdi_objects_win.h"
#include "ui/screen.h"

namespace tv {
namespace {

struct Rgb {
  int r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb fromHex(uint32_t rgb) {
  return {static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
          static_cast<int>(rgb & 0xFF)};
}

const uint8_t* bitsOf(HBITMAP bitmap) {
  DIBSECTION section{};
  if (GetObjectW(bitmap, sizeof section, &section) != sizeof section) return nullptr;
  return static_cast<const uint8_t*>(section.dsBm.bmBits);
}

// A top-down 32-bit bitmap selected into a memory context, as the window's
// double buffer and the snapshot give drawToDC.
class Canvas {
 public:
  explicit Canvas(double scale)
      : w_(toDevice(kLogicalWidth, scale)),
        h_(toDevice(kLogicalHeight, scale)),
        dc_(nullptr),
        bitmap_(makeDIB(Image{w_, h_, std::vector<uint8_t>(size_t(w_) * h_ * 4)})),
        selected_(dc_.get(), bitmap_.get()) {}

  HDC dc() const { return dc_.get(); }
  bool ok() const { return dc_ && bitmap_; }
  Rgb at(int x, int y) const {
    GdiFlush();
    const uint8_t* p = bitsOf(bitmap_.get()) + (size_t(y) * w_ + x) * 4;
    return {p[2], p[1], p[0]};
  }

 private:
  int w_, h_;
  MemoryDC dc_;
  GdiObject<HBITMAP> bitmap_;
  Selection selected_;
};

TEST(MakeDIB, ExchangesRedAndBlueAndKeepsAlpha) {
  const Image picture{2, 1, {1, 2, 3, 4, 5, 6, 7, 0}};
  GdiObject<HBITMAP> bitmap = makeDIB(picture);
  ASSERT_TRUE(bitmap);
  BITMAP info{};
  ASSERT_EQ(GetObjectW(bitmap.get(), sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmWidth, 2);
  EXPECT_EQ(info.bmHeight, 1);
  EXPECT_EQ(info.bmBitsPixel, 32);
  const uint8_t* bits = bitsOf(bitmap.get());
  ASSERT_NE(bits, nullptr);
  const uint8_t expected[] = {3, 2, 1, 4, 7, 6, 5, 0};
  EXPECT_EQ(std::memcmp(bits, expected, sizeof expected), 0);

  EXPECT_FALSE(makeDIB(Image{}));
}

TEST(FontCache, OneFontPerKey) {
  FontCache fonts;
  HFONT a = fonts.get("Segoe UI/14/400/false", "Segoe UI", -14, 400, false);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(fonts.get("Segoe UI/14/400/false", "Segoe UI", -14, 400, false), a);
  EXPECT_NE(fonts.get("Segoe UI/14/400/true", "Segoe UI", -14, 400, true), a);
  EXPECT_EQ(fonts.size(), 2u);
  LOGFONTW info{};
  ASSERT_GT(GetObjectW(a, sizeof info, &info), 0);
  EXPECT_EQ(info.lfHeight, -14);
  EXPECT_EQ(info.lfQuality, CLEARTYPE_QUALITY);
  EXPECT_EQ(info.lfCharSet, DEFAULT_CHARSET);
}

TEST(DrawToDC, PlainBackgroundWithoutTheSky) {
  Canvas canvas(1);
  ASSERT_TRUE(canvas.ok());
  FontCache fonts;
  UIData data;
  data.PlayEnabled = false;
  const auto buttons = drawToDC(canvas.dc(), fonts, nullptr, data, ScreenView{});
  ASSERT_EQ(buttons.size(), 7u);
  EXPECT_EQ(buttons[0].id, "play");
  EXPECT_FALSE(buttons[0].enabled);

  EXPECT_EQ(canvas.at(5, 5), fromHex(0x0D1A2B));
  EXPECT_EQ(canvas.at(870, 290), fromHex(0x0D1A2B));
  EXPECT_EQ(canvas.at(440, 300), fromHex(0x2E4560));  // divider
  // The disabled play button: a flat face on its shadow band.
  EXPECT_EQ(canvas.at(580, 360), fromHex(0x16304B));
  EXPECT_EQ(canvas.at(840, 335), fromHex(0x16304B));
  EXPECT_EQ(canvas.at(700, 400), fromHex(0x10243A));
  // The title is drawn: some pixel of its box is not the background.
  bool title = false;
  for (int y = 40; y < 100 && !title; ++y) {
    for (int x = 36; x < 300 && !title; ++x) title = !(canvas.at(x, y) == fromHex(0x0D1A2B));
  }
  EXPECT_TRUE(title);
}

TEST(DrawToDC, SkyAndEnabledPlayButton) {
  const double scale = 1.25;
  const Image sky = renderScene(scale);
  GdiObject<HBITMAP> scene = makeDIB(sky);
  ASSERT_TRUE(scene);
  Canvas canvas(scale);
  ASSERT_TRUE(canvas.ok());
  FontCache fonts;
  UIData data;
  data.PlayEnabled = true;
  data.Phase = std::string("с NUL\0внутри", 19);
  ScreenView view;
  view.scale = scale;
  const auto buttons = drawToDC(canvas.dc(), fonts, scene.get(), data, view);
  ASSERT_EQ(buttons.size(), 7u);
  EXPECT_EQ(buttons[0].r.Left, 708);
  EXPECT_EQ(buttons[0].r.Bottom, 503);
  EXPECT_TRUE(buttons[0].enabled);

  auto skyAt = [&](int x, int y) {
    const uint8_t* p = &sky.rgba[(size_t(y) * sky.w + x) * 4];
    return Rgb{p[0], p[1], p[2]};
  };
  // The sky, pixel for pixel, where nothing is drawn over it.
  for (auto [x, y] : {std::pair{6, 6}, {29, 6}, {760, 160}, {1000, 300}, {1090, 360}}) {
    EXPECT_EQ(canvas.at(x, y), skyAt(x, y)) << x << ", " << y;
  }
  EXPECT_EQ(canvas.at(6, 6), fromHex(0x0D1A2B));

  // The face runs from hi at the top to base at the bottom, one colour per row.
  const Rgb hi = fromHex(accent().hi), base = fromHex(accent().base);
  const Rgb top = canvas.at(730, 405), bottom = canvas.at(730, 495);
  EXPECT_EQ(canvas.at(1040, 405), top);
  EXPECT_LE(std::abs(top.r - hi.r) + std::abs(top.g - hi.g) + std::abs(top.b - hi.b), 9) << top;
  EXPECT_LE(std::abs(bottom.r - base.r) + std::abs(bottom.g - base.g) + std::abs(bottom.b - base.b),
            9)
      << bottom;
  // The shadow band under the face.
  EXPECT_EQ(canvas.at(880, 500), fromHex(accent().lo));
}

TEST(PaintWindow, CopiesTheWholeScreenInOneStep) {
  // A hidden window gives the client size; a bitmap stands in for its device
  // context, so the copied pixels can be read back.
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 880, 552, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 880);
  EXPECT_EQ(client.bottom, 552);
  Canvas canvas(1);
  ASSERT_TRUE(canvas.ok());
  FontCache fonts;
  const auto buttons = paintWindow(window, canvas.dc(), fonts, nullptr, UIData{}, ScreenView{});
  DestroyWindow(window);
  EXPECT_EQ(buttons.size(), 7u);
  EXPECT_EQ(canvas.at(5, 5), fromHex(0x0D1A2B));
  EXPECT_EQ(canvas.at(875, 547), fromHex(0x0D1A2B));
  EXPECT_EQ(canvas.at(580, 360), fromHex(0x16304B));
}

// Any pixel of the rows [top, bottom) and columns [left, right) that is not
// the flat background.
bool inkIn(const Canvas& canvas, int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (!(canvas.at(x, y) == fromHex(0x0D1A2B))) return true;
    }
  }
  return false;
}

TEST(DrawToDC, ALongPhaseEndsInAnEllipsisOnItsLastWholeLine) {
  Canvas canvas(1);
  ASSERT_TRUE(canvas.ok());
  FontCache fonts;
  UIData data;
  data.Phase =
      "Игра запускается… Первый запуск долгий: Prism скачивает Minecraft и Java, а потом "
      "библиотеки, ресурсы и звуки игры.";
  (void)drawToDC(canvas.dc(), fonts, nullptr, data, ScreenView{});

  // The same font, measured on the same surface: how high a line is, how
  // wide the mark is, and what the painter made of the text.
  GdiDevice device(canvas.dc(), fonts, nullptr);
  Painter painter(device, 1);
  const FontHandle font = painter.font("Segoe UI Semibold", 14, 600);
  const std::string shown = painter.fitted(data.Phase, 566, 414, 852, 452, font);
  ASSERT_TRUE(shown.ends_with("…")) << shown;
  ASSERT_TRUE(data.Phase.starts_with(shown.substr(0, shown.size() - 3))) << shown;
  const int line = painter.measure("Ag", 286, font);
  const int lines = painter.measure(shown, 286, font) / line;
  ASSERT_GE(lines, 1);
  const int lastTop = 414 + (lines - 1) * line, lastBottom = 414 + lines * line;
  ASSERT_LE(lastBottom, 452);

  // Nothing of a further line shows below the last whole one.
  EXPECT_TRUE(inkIn(canvas, 566, lastTop, 852, lastBottom));
  EXPECT_FALSE(inkIn(canvas, 566, lastBottom, 852, 452));
  // The last line ends in the mark: three dots low on the line, nothing
  // high up in the columns they take.
  int right = 851;
  while (right > 566 && !inkIn(canvas, right, lastTop, right + 1, lastBottom)) --right;
  const int markWidth = painter.textWidth("…", font);
  ASSERT_GT(markWidth, 2);
  const int markLeft = right - markWidth + 2;
  EXPECT_FALSE(inkIn(canvas, markLeft, lastTop, right + 1, lastTop + line / 2))
      << "the line's end is not an ellipsis";
  EXPECT_TRUE(inkIn(canvas, markLeft, lastTop + line / 2, right + 1, lastBottom));
}

TEST(DrawToDC, HeaderNamesThePacksVersions) {
  const std::string line = "Minecraft 1.20.4 · NeoForge 20.4.237";
  Canvas screen(1), expected(1);
  ASSERT_TRUE(screen.ok() && expected.ok());
  FontCache fonts;
  UIData data;
  data.PackVersions = {{"minecraft", "1.20.4"}, {"neoforge", "20.4.237"}};
  (void)drawToDC(screen.dc(), fonts, nullptr, data, ScreenView{});

  // The line alone on the background, with the subtitle font.
  GdiDevice device(expected.dc(), fonts, nullptr);
  Painter painter(device, 1);
  painter.transparentText();
  painter.rect(0, 0, 880, 552, accentColour(0x0D1A2B));
  painter.text(line, 38, 128, 420, 152, painter.font("Segoe UI", 17, 400), accentColour(0x9FB3C8),
               0x8020);
  bool drawn = false;
  for (int y = 128; y < 152; ++y) {
    for (int x = 38; x < 420; ++x) {
      ASSERT_EQ(screen.at(x, y), expected.at(x, y)) << x << ", " << y;
      drawn |= !(screen.at(x, y) == fromHex(0x0D1A2B));
    }
  }
  EXPECT_TRUE(drawn);
}

}  // namespace
}  // namespace tv
