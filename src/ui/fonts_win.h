// The font cache of a window: one font per text key, made on first use and
// kept while the cache lives (the window record's, for the whole process).
#pragma once

#ifdef _WIN32
#include <cstdint>
#include <map>
#include <string>

#include "ui/gdi_objects_win.h"

namespace tv {

class FontCache {
 public:
  FontCache() = default;
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // The cached font for key, made with CreateFontW on first use. A font the
  // system refuses is cached as null too, and text falls back to the
  // surface's font.
  HFONT get(const std::string& key, const std::string& face, int32_t height, int32_t weight,
            bool underline);
  size_t size() const { return fonts_.size(); }
  // Deletes every font, for a new scale: the keys name logical sizes, so
  // the fonts of another scale would be found under them.
  void clear();

 private:
  std::map<std::string, GdiObject<HFONT>> fonts_;
};

}  // namespace tv
#endif
