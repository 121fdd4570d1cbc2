/*
 * Turns each drawing call into GDI calls on one device context. Colours pass through unchanged
 * because they already have the COLORREF layout; only the gradient takes them apart into channels.
 * Brushes and regions live for a single call, while fonts stay in the cache and travel as
 * integers. Text is converted to UTF-16 first, and where that fails or gives nothing it is not
 * drawn and measures as empty.
 */
#include "ui/gdi_device_win.h"

#include <windows.h>

#include "base/utf.h"
#include "ui/gdi_objects_win.h"

namespace tv {
namespace {

RECT toRECT(DeviceRect r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// A channel in a TRIVERTEX field: the 8-bit value shifted up by 8.
COLOR16 channel16(uint8_t c) { return static_cast<COLOR16>(c << 8); }

}  // namespace

void GdiDevice::transparentText() { SetBkMode(dc_, TRANSPARENT); }

void GdiDevice::fillRect(DeviceRect r, Colour c) {
  GdiObject<HBRUSH> brush(CreateSolidBrush(c));
  const RECT rc = toRECT(r);
  FillRect(dc_, &rc, brush.get());
}

void GdiDevice::fillRoundRect(DeviceRect r, int32_t d, Colour c) {
  // Declared before the selections and so destroyed after them: a brush must not be deleted while
  // it is selected into a device context.
  GdiObject<HBRUSH> brush(CreateSolidBrush(c));
  Selection withBrush(dc_, brush.get());
  // Without the null pen the shape would get an outline in whatever pen the context holds.
  Selection withPen(dc_, GetStockObject(NULL_PEN));
  RoundRect(dc_, r.Left, r.Top, r.Right, r.Bottom, d, d);
}

void GdiDevice::fillEllipse(DeviceRect r, Colour c) {
  GdiObject<HBRUSH> brush(CreateSolidBrush(c));
  Selection withBrush(dc_, brush.get());
  Selection withPen(dc_, GetStockObject(NULL_PEN));
  Ellipse(dc_, r.Left, r.Top, r.Right, r.Bottom);
}

void GdiDevice::fillTriangle(DevicePoint a, DevicePoint b, DevicePoint c, Colour colour) {
  GdiObject<HBRUSH> brush(CreateSolidBrush(colour));
  Selection withBrush(dc_, brush.get());
  Selection withPen(dc_, GetStockObject(NULL_PEN));
  const POINT corners[3] = {{a.x, a.y}, {b.x, b.y}, {c.x, c.y}};
  Polygon(dc_, corners, 3);
}

void GdiDevice::gradientV(DeviceRect r, Colour top, Colour bottom) {
  // Two opposite corners describe the rectangle, and in vertical mode the colour changes with y
  // alone. A channel of 0x80 goes in as 0x8000.
  TRIVERTEX vertices[2] = {};
  vertices[0].x = r.Left;
  vertices[0].y = r.Top;
  vertices[0].Red = channel16(redOf(top));
  vertices[0].Green = channel16(greenOf(top));
  vertices[0].Blue = channel16(blueOf(top));
  vertices[1].x = r.Right;
  vertices[1].y = r.Bottom;
  vertices[1].Red = channel16(redOf(bottom));
  vertices[1].Green = channel16(greenOf(bottom));
  vertices[1].Blue = channel16(blueOf(bottom));
  // Indexes into vertices: the upper left corner, then the lower right.
  GRADIENT_RECT rect = {0, 1};
  GradientFill(dc_, vertices, 2, &rect, 1, GRADIENT_FILL_RECT_V);
}

void GdiDevice::clipRoundRect(DeviceRect r, int32_t d) {
  // SelectClipRgn copies the region, so it is deleted at once.
  GdiObject<HRGN> region(CreateRoundRectRgn(r.Left, r.Top, r.Right, r.Bottom, d, d));
  // The check matters because a null region would remove the current clip instead of leaving it in
  // place.
  if (region) SelectClipRgn(dc_, region.get());
}

void GdiDevice::clearClip() { SelectClipRgn(dc_, nullptr); }

void GdiDevice::drawScene(DeviceRect r) {
  if (!scene_) return;
  MemoryDC source(dc_);
  if (!source) return;
  // A bitmap can be selected into only one device context at a time, so the scene must not be
  // selected elsewhere during this call.
  Selection withScene(source.get(), scene_);
  // Copied pixel for pixel from the scene's top left corner, without scaling; r only sets how much
  // of it is taken.
  BitBlt(dc_, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, source.get(), 0, 0, SRCCOPY);
}

FontHandle GdiDevice::font(const std::string& key, const std::string& face, int32_t height,
                           int32_t weight, bool underline) {
  return reinterpret_cast<FontHandle>(fonts_.get(key, face, height, weight, underline));
}

void GdiDevice::drawText(std::string_view text, DeviceRect r, FontHandle f, Colour c,
                         uint32_t flags) {
  const auto wide = wideForCall(text);
  if (!wide || wide->empty()) return;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the device interface carries the font as an integer
  Selection withFont(dc_, reinterpret_cast<HFONT>(f));
  SetTextColor(dc_, c);
  RECT rc = toRECT(r);
  // DT_NOPREFIX keeps an "&" in a text as a character; otherwise it would vanish and underline the
  // next one.
  DrawTextW(dc_, wide->c_str(), static_cast<int>(wide->size()), &rc, flags | DT_NOPREFIX);
}

DeviceRect GdiDevice::measureText(std::string_view text, DeviceRect r, FontHandle f,
                                  uint32_t flags) {
  const auto wide = wideForCall(text);
  if (!wide || wide->empty()) return {r.Left, r.Top, r.Left, r.Top};
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the device interface carries the font as an integer
  Selection withFont(dc_, reinterpret_cast<HFONT>(f));
  RECT rc = toRECT(r);
  // DT_CALCRECT draws nothing and changes rc instead: a single line sets the right edge, while
  // wrapped text is broken at r's width and grows downwards.
  DrawTextW(dc_, wide->c_str(), static_cast<int>(wide->size()), &rc,
            flags | DT_CALCRECT | DT_NOPREFIX);
  return {rc.left, rc.top, rc.right, rc.bottom};
}

}  // namespace tv
