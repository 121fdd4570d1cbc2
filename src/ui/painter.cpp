#include "ui/painter.h"

#include <vector>

namespace tv {
namespace {

// The part of a text before a NUL it may hold: the platform's text calls
// could not see past it.
std::string_view beforeNul(std::string_view s) { return s.substr(0, s.find('\0')); }

constexpr std::string_view kEllipsis = "\u2026";

}  // namespace

// Adding one half and truncating toward zero is the rounding the screen is
// drawn with (negative coordinates included), not a slip for lround.
// NOLINTNEXTLINE(bugprone-incorrect-roundings)
int32_t toDevice(int v, double scale) { return static_cast<int32_t>(v * scale + 0.5); }

std::string fontKey(std::string_view face, int size, int weight, bool underline) {
  std::string key(face);
  key += '/';
  key += std::to_string(size);
  key += '/';
  key += std::to_string(weight);
  key += underline ? "/true" : "/false";
  return key;
}

DeviceRect Painter::toDevice(int l, int t, int r, int b) const {
  return {dev(l), dev(t), dev(r), dev(b)};
}

void Painter::rect(int l, int t, int r, int b, Colour c) {
  device_.fillRect(toDevice(l, t, r, b), c);
}

void Painter::rrect(int l, int t, int r, int b, int d, Colour c) {
  device_.fillRoundRect(toDevice(l, t, r, b), dev(d), c);
}

void Painter::ellipse(int l, int t, int r, int b, Colour c) {
  device_.fillEllipse(toDevice(l, t, r, b), c);
}

void Painter::triangle(int x1, int y1, int x2, int y2, int x3, int y3, Colour c) {
  device_.fillTriangle({dev(x1), dev(y1)}, {dev(x2), dev(y2)}, {dev(x3), dev(y3)}, c);
}

void Painter::frame(int l, int t, int r, int b, int thickness, Colour c) {
  rect(l, t, r, t + thickness, c);
  rect(l, b - thickness, r, b, c);
  rect(l, t + thickness, l + thickness, b - thickness, c);
  rect(r - thickness, t + thickness, r, b - thickness, c);
}

void Painter::gradient(int l, int t, int r, int b, Channels top, Channels bottom) {
  device_.gradientV(toDevice(l, t, r, b), rgbColour(top.r, top.g, top.b),
                    rgbColour(bottom.r, bottom.g, bottom.b));
}

void Painter::gradientRound(int l, int t, int r, int b, int d, Colour top, Colour bottom) {
  const DeviceRect area = toDevice(l, t, r, b);
  // The region reaches one device pixel further right and down than the fill,
  // because a region's right and bottom edges are left out.
  device_.clipRoundRect({area.Left, area.Top, area.Right + 1, area.Bottom + 1}, dev(d));
  gradient(l, t, r, b, {redOf(top), greenOf(top), blueOf(top)},
           {redOf(bottom), greenOf(bottom), blueOf(bottom)});
  device_.clearClip();
}

void Painter::scene() { device_.drawScene(toDevice(0, 0, kLogicalWidth, kLogicalHeight)); }

FontHandle Painter::font(std::string_view face, int size, int weight, bool underline) {
  // NOLINTNEXTLINE(bugprone-incorrect-roundings): rounded as toDevice rounds
  const int32_t height = -static_cast<int32_t>(size * scale_ + 0.5);
  return device_.font(fontKey(face, size, weight, underline), std::string(face), height, weight,
                      underline);
}

void Painter::text(std::string_view s, int l, int t, int r, int b, FontHandle f, Colour c,
                   uint32_t flags) {
  s = beforeNul(s);
  if (s.empty()) return;
  device_.drawText(s, toDevice(l, t, r, b), f, c, flags | textflags::kNoPrefix);
}

std::string Painter::fitted(std::string_view s, int l, int t, int r, int b, FontHandle f) {
  s = beforeNul(s);
  const DeviceRect box = toDevice(l, t, r, b);
  const int32_t width = box.Right - box.Left, height = box.Bottom - box.Top;
  auto fits = [&](std::string_view text) {
    const DeviceRect laid =
        device_.measureText(text, {0, 0, width, 0}, f,
                            textflags::kCalcRect | textflags::kWordBreak | textflags::kNoPrefix);
    return laid.Bottom - laid.Top <= height && laid.Right - laid.Left <= width;
  };
  if (s.empty() || fits(s) || !fits(kEllipsis)) return std::string(s);

  // The starts of the code points: the text is only ever cut between them.
  std::vector<size_t> cuts;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) cuts.push_back(i);
  }
  auto withMark = [&](size_t n) {
    std::string text(s.substr(0, cuts[n]));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r'))
      text.pop_back();
    return text.append(kEllipsis);
  };
  // cuts[lo] fits with the mark, the whole text does not.
  size_t lo = 0, hi = cuts.size();
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    (fits(withMark(mid)) ? lo : hi) = mid;
  }
  // A cut inside a word ends at the word's start instead, unless the word is
  // a long one (an address), which is cut where it must be.
  constexpr size_t kWordSlack = 15;
  auto isBlank = [](char ch) { return ch == ' ' || ch == '\n'; };
  if (lo > 0 && !isBlank(s[cuts[lo]]) && !isBlank(s[cuts[lo] - 1])) {
    for (size_t n = lo - 1; n > 0 && lo - n <= kWordSlack; --n) {
      if (isBlank(s[cuts[n] - 1])) {
        if (fits(withMark(n))) return withMark(n);
        break;
      }
    }
  }
  return withMark(lo);
}

void Painter::wrappedText(std::string_view s, int l, int t, int r, int b, FontHandle f, Colour c,
                          uint32_t flags) {
  text(fitted(s, l, t, r, b, f), l, t, r, b, f, c, flags);
}

int Painter::measure(std::string_view s, int width, FontHandle f) {
  s = beforeNul(s);
  if (s.empty()) return 0;
  // NOLINTNEXTLINE(bugprone-incorrect-roundings): rounded as toDevice rounds
  const DeviceRect from{0, 0, static_cast<int32_t>(0.5 + width * scale_), 0};
  const DeviceRect laid = device_.measureText(
      s, from, f, textflags::kCalcRect | textflags::kWordBreak | textflags::kNoPrefix);
  return static_cast<int>(0.99 + (laid.Bottom - laid.Top) / scale_);
}

int Painter::textWidth(std::string_view s, FontHandle f) {
  s = beforeNul(s);
  if (s.empty()) return 0;
  const DeviceRect laid = device_.measureText(
      s, {}, f, textflags::kCalcRect | textflags::kSingleLine | textflags::kNoPrefix);
  return static_cast<int>((laid.Right - laid.Left) / scale_ + 0.99);
}

}  // namespace tv
