/*
 * Makes fonts on demand and hands out handles that stay owned by the cache, so they are valid only
 * until it is cleared or destroyed.
 */
#include "ui/fonts_win.h"

#include <windows.h>

#include <utility>

#include "base/utf.h"

namespace tv {

void FontCache::clear() { fonts_.clear(); }

HFONT FontCache::get(const std::string& key, const std::string& face, int32_t height,
                     int32_t weight, bool underline) {
  // Only the key is compared; on a hit the other arguments are ignored, so the key must tell apart
  // all fonts that differ.
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
  GdiObject<HFONT> font;
  if (const auto wideFace = wideForCall(face)) {
    font.reset(CreateFontW(height, 0, 0, 0, weight, FALSE, underline ? TRUE : FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, wideFace->c_str()));
  }
  return fonts_.emplace(key, std::move(font)).first->second.get();
}

}  // namespace tv
