#include "ui/fonts.h"

#include <windows.h>

#include "base/utf.h"

namespace tv {

FontCache::~FontCache() { clear(); }

void FontCache::clear() {
  for (auto& [key, font] : fonts_) {
    if (font) DeleteObject(font);
  }
  fonts_.clear();
}

HFONT FontCache::get(const std::string& key, const std::string& face, int32_t height,
                     int32_t weight, bool underline) {
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  HFONT font = nullptr;
  if (const auto wideFace = wideForCall(face)) {
    font = CreateFontW(height, 0, 0, 0, weight, FALSE, underline ? TRUE : FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, wideFace->c_str());
  }
  fonts_.emplace(key, font);
  return font;
}

}  // namespace tv
