/*
 * Computes the picture point by point and writes it as 8-bit pixels. Both render functions work
 * out the size and hand over to renderRows, which shares the rows among workers and averages four
 * calls of SkyScene::at per pixel. That method lays the layers over gridAt from back to front and
 * asks shipAt for the large airship. The workers read one const scene and write separate rows, so
 * they need no lock.
 */
#include "art/sky.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "base/context.h"
#include "base/worker_pool.h"

namespace tv {
namespace {

constexpr rgbaF kGridLine = rgb8(150, 190, 230);
constexpr rgbaF kGlow = rgb8(29, 58, 92);
constexpr rgbaF kPropellerDisc = rgb8(231, 237, 244);

bool inEllipse(double x, double y, double cx, double cy, double hw, double hh) {
  const double u = (x - cx) / hw, v = (y - cy) / hh;
  return u * u + v * v <= 1;
}

uint8_t toByte(double v) { return static_cast<uint8_t>(std::floor(v * 255 + 0.5)); }

}  // namespace

// Only accentLine, stripe and stripeShade follow the accent; the other colours are fixed.
ScenePalette paletteFor(const accentSet& colours) {
  ScenePalette p;
  p.hullLight = rgb8(244, 240, 232);
  p.hullShade = rgb8(198, 206, 218);
  p.hullGlint = rgb8(255, 255, 255);
  p.finLight = rgb8(224, 69, 44);
  p.finDark = rgb8(168, 50, 31);
  p.gondolaTop = rgb8(176, 118, 66);
  p.gondolaMid = rgb8(138, 90, 52);
  p.gondolaBottom = rgb8(94, 59, 34);
  p.windowLight = rgb8(255, 230, 179);
  p.metal = rgb8(85, 96, 110);
  p.skyBase = rgb8(13, 26, 43);
  p.farShipTint = rgb8(22, 48, 75);
  p.accentLine = fromRGB(colours.base);
  p.stripe = fromRGB(colours.base);
  p.stripeShade = fromRGB(colours.lo);
  return p;
}

const ScenePalette& palette() {
  static const ScenePalette colours = paletteFor(accent());
  return colours;
}

bool farShipAt(double mx, double my) {
  return inEllipse(mx, my, 190, 92, 52, 15) || inTri(mx, my, 145, 92, 128, 76, 128, 108) ||
         inRoundRect(mx, my, 176, 108, 206, 116, 3);
}

rgbaF SkyScene::gridAt(double x, double y) const {
  rgbaF c = p_.skyBase;
  // Expects x and y of at least -1, since fmod keeps the sign and a negative result would count as
  // a line. A line fills the last unit of each 24, such as 23 to 24.
  if (std::fmod(x + 1, 24) < 1 || std::fmod(y + 1, 24) < 1) c = mix(c, kGridLine, 0.035);
  // 120 is a multiple of 24, so these lines are blended over the fainter ones already there.
  if (std::fmod(x + 1, 120) < 1 || std::fmod(y + 1, 120) < 1) c = mix(c, kGridLine, 0.07);
  c.a = 1;
  return c;
}

// Tests run from front to back and the first hit returns, so their order decides what hides what:
// the fins cover the hull, and the hull covers the tops of the struts.
std::optional<rgbaF> SkyScene::shipAt(double x, double y) const {
  if (inTri(x, y, 365, 120, 455, 108, 382, 50) || inTri(x, y, 365, 120, 382, 50, 360, 62)) {
    return x < 395 ? p_.finDark : p_.finLight;
  }
  // The upper pair mirrored about y = 132, the hull's centre line.
  if (inTri(x, y, 365, 144, 455, 156, 382, 214) || inTri(x, y, 365, 144, 382, 214, 360, 202)) {
    return p_.finDark;
  }
  const double dx = (x - 560) / 205, dy = (y - 132) / 64;
  const double f = dx * dx + dy * dy;
  if (f <= 1) {
    // Light falls from the upper right.
    const double o = 0.35 * dx - 0.75 * dy;
    // y grows downward, so o falls toward the bottom: at dx = 0, dy = 0.5 gives -0.375, which is
    // shaded, and dy = -0.5 gives 0.375, which is lit.
    const bool shaded = o < -0.28;
    rgbaF c = shaded ? p_.hullShade : p_.hullLight;
    if (std::fabs(dy - 0.08) < 0.13) c = shaded ? p_.stripeShade : p_.stripe;
    for (double rib : {-0.62, -0.3, 0.02, 0.34, 0.64}) {
      if (std::fabs(dx - rib) < 0.008) c = mix(c, p_.metal, 0.35);
    }
    // Comes after the ribs to cover them. o passes 0.62 from f of about 0.56, so the second test
    // trims the inner edge of the highlight.
    if (o > 0.62 && f > 0.6) c = p_.hullGlint;
    return c;
  }
  if (((x > 497 && x < 502) || (x > 618 && x < 623)) && y > 190 && y < 214) return p_.metal;
  if (inRoundRect(x, y, 470, 210, 650, 248, 12)) {
    rgbaF c = y < 218 ? p_.gondolaTop : (y > 238 ? p_.gondolaBottom : p_.gondolaMid);
    for (int i = 0; i < 5; ++i) {
      // The windows are 18 wide with gaps of 14: the first spans 488 to 506, the last 616 to 634.
      if (inRoundRect(x, y, 488 + 32 * i, 220, 506 + 32 * i, 233, 4)) {
        c = p_.windowLight;
        if (y > 228) c = mix(c, p_.gondolaBottom, 0.25);
      }
    }
    return c;
  }
  if (inEllipse(x, y, 462, 229, 16, 10)) return p_.metal;
  return std::nullopt;
}

rgbaF SkyScene::at(double x, double y) const {
  // Below the rule's line the picture is the background alone.
  if (y >= 300) return gridAt(x, y);
  rgbaF c = gridAt(x, y);

  // The glow fades from 0.8 at its centre to 0 on the ellipse's edge, and clamp01 keeps it at 0
  // beyond. It would reach y = 320, but the return above ends it at 300.
  const double gx = (x - 610) / 330, gy = (y - 150) / 170;
  c = mix(c, kGlow, 0.8 * clamp01(1 - std::sqrt(gx * gx + gy * gy)));

  // Maps the screen to the model: (760, 250) becomes the model's hull centre (190, 92), and the
  // factor 2.2 makes the ship that many times smaller. The second ship is centred at (470, 40).
  if (farShipAt((x - 760) * 2.2 + 190, (y - 250) * 2.2 + 92)) c = mix(c, p_.farShipTint, 0.8);
  if (farShipAt((x - 470) * 1.6 + 190, (y - 40) * 1.6 + 92)) c = mix(c, p_.farShipTint, 0.7);

  if (y > 283.5 && y < 285 && x > 380 && x < 868) c = mix(c, p_.accentLine, 0.6);
  if ((std::fabs(x - 380) < 0.8 || std::fabs(x - 868) < 0.8) && y > 276 && y < 293) {
    c = mix(c, p_.accentLine, 0.6);
  }

  // The shift puts the hull's centre (560, 132) at (610, 150), the centre of the glow.
  if (const auto ship = shipAt(x - 50, y - 18)) c = *ship;

  const double u = (x - 499) / 4, v = (y - 247) / 24;
  // Blended after the ship, so what lies behind the disc shows through.
  if (u * u + v * v <= 1) c = mix(c, kPropellerDisc, 0.45);
  c.a = 1;
  return c;
}

namespace {

// Byte offsets of red and blue in a pixel of the output.
struct ChannelOrder {
  int red, blue;
};
constexpr ChannelOrder kRGBA{0, 2};
constexpr ChannelOrder kBGRA{2, 0};

// The numbers of the rows, as a list the workers take turns at.
struct RowList {
  // Stores no list: element i is simply i.
  int rows;
  [[nodiscard]] size_t size() const { return static_cast<size_t>(rows); }
  int operator[](size_t i) const { return static_cast<int>(i); }
};

// Expects a positive size and room for w × h × 4 bytes at out.
void renderRows(double scale, SceneSize size, uint8_t* out, ChannelOrder order, int workers,
                const accentSet& colours) {
  const SkyScene sky(paletteFor(colours));
  // hardware_concurrency may return 0 when the number is unknown, hence the minimum of 1.
  if (workers <= 0) workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  workers = std::min(workers, size.h);

  // The rows, handed out in order; each row is written by one worker alone,
  // and the calling thread is one of the workers.
  auto row = [&](int yr) {
    uint8_t* px = out + static_cast<size_t>(yr) * size.w * 4;
    for (int xc = 0; xc < size.w; ++xc, px += 4) {
      double r = 0, g = 0, b = 0;
      for (int j = 0; j < 2; ++j) {
        for (int k = 0; k < 2; ++k) {
          // Samples sit at 0.25 and 0.75 of the pixel, divided by scale to get logical units: at
          // scale 2, column 10 samples x = 5.125 and 5.375.
          const rgbaF s = sky.at((xc + 0.25 + 0.5 * k) / scale, (yr + 0.25 + 0.5 * j) / scale);
          r += s.r;
          g += s.g;
          b += s.b;
        }
      }
      px[order.red] = toByte(r / 4);
      px[1] = toByte(g / 4);
      px[order.blue] = toByte(b / 4);
      px[3] = 255;
    }
  };
  // row refers to locals of this function, so no worker may outlive this call.
  runLocalWorkers(Context::background(), workers, RowList{size.h}, row, {.callerWorks = true});
}

}  // namespace

// Rounds each side to the nearest pixel: scale 1.3 gives 1144 × 718, the height coming from 717.6.
SceneSize sceneSizeFor(double scale) {
  return {static_cast<int>(std::floor(880 * scale + 0.5)),
          static_cast<int>(std::floor(552 * scale + 0.5))};
}

Image renderScene(double scale, int workers, const accentSet& colours) {
  const SceneSize size = sceneSizeFor(scale);
  if (size.w <= 0 || size.h <= 0) return Image{};
  Image img;
  img.w = size.w;
  img.h = size.h;
  img.rgba.assign(static_cast<size_t>(img.w) * img.h * 4, 0);
  renderRows(scale, size, img.rgba.data(), kRGBA, workers, colours);
  return img;
}

void renderSceneBGRA(double scale, uint8_t* bgra, int workers, const accentSet& colours) {
  const SceneSize size = sceneSizeFor(scale);
  if (size.w <= 0 || size.h <= 0 || !bgra) return;
  renderRows(scale, size, bgra, kBGRA, workers, colours);
}

}  // namespace tv
