/*
 * Makes 32-bit bitmaps whose pixels can be written directly: one function allocates the section,
 * the other fills it from an RGBA picture. The pixel memory belongs to the bitmap and must not be
 * used once that is deleted.
 */
#include "ui/dib_win.h"

#include <windows.h>

#include <cstring>

namespace tv {

GdiObject<HBITMAP> makeBlankDIB(int width, int height, uint8_t** bits) {
  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from top to bottom
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* memory = nullptr;
  GdiObject<HBITMAP> bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0));
  if (!bitmap || !memory) return {};
  *bits = static_cast<uint8_t*>(memory);
  return bitmap;
}

GdiObject<HBITMAP> makeDIB(const Image& picture) {
  // A 2 × 2 picture needs 16 bytes. The cast comes first so that the product is computed in size_t
  // and not in int.
  if (picture.w <= 0 || picture.h <= 0 ||
      picture.rgba.size() < static_cast<size_t>(picture.w) * picture.h * 4) {
    return {};
  }
  uint8_t* out = nullptr;
  GdiObject<HBITMAP> bitmap = makeBlankDIB(picture.w, picture.h, &out);
  if (!bitmap) return {};
  const uint8_t* in = picture.rgba.data();
  const size_t pixels = static_cast<size_t>(picture.w) * picture.h;
  // One run over all pixels is enough: rows of 4-byte pixels are already DWORD-aligned and have no
  // padding.
  for (size_t i = 0; i < pixels; ++i, in += 4, out += 4) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = in[3];
  }
  return bitmap;
}

}  // namespace tv
