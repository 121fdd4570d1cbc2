// Writes the launcher's .ico from the logo renderer: 16, 24, 32, 48 and 64
// pixels as 32-bit bitmaps (with their 1-bit masks), 256 pixels as PNG, the
// way Explorer, the taskbar and shortcuts expect them, always in the built-in
// accent.
//
//   torvelund-make-icon <out.ico>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "art/accent.h"
#include "art/logo.h"
#include "base/file.h"
#include "ui/snapshot.h"

namespace {

void put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void put32(std::string& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xFFFF));
  put16(out, static_cast<uint16_t>(v >> 16));
}

// An icon image in the DIB form: the header with the height doubled, BGRA
// rows from the bottom up, then the mask (set bits are transparent).
std::string bitmapEntry(const tv::Image& picture) {
  const int n = picture.w;
  const int maskStride = ((n + 31) / 32) * 4;
  std::string out;
  put32(out, 40);
  put32(out, static_cast<uint32_t>(n));
  put32(out, static_cast<uint32_t>(n * 2));
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);  // BI_RGB
  put32(out, static_cast<uint32_t>(n * n * 4 + maskStride * n));
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  for (int y = n - 1; y >= 0; --y) {
    for (int x = 0; x < n; ++x) {
      const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * n + x) * 4];
      out += static_cast<char>(p[2]);
      out += static_cast<char>(p[1]);
      out += static_cast<char>(p[0]);
      out += static_cast<char>(p[3]);
    }
  }
  for (int y = n - 1; y >= 0; --y) {
    std::string row(static_cast<size_t>(maskStride), '\0');
    for (int x = 0; x < n; ++x) {
      if (picture.rgba[(static_cast<size_t>(y) * n + x) * 4 + 3] == 0) {
        row[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
      }
    }
    out += row;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: torvelund-make-icon <out.ico>\n");
    return 2;
  }
  const int sizes[] = {16, 24, 32, 48, 64, 256};
  std::vector<std::string> images;
  for (int n : sizes) {
    // The build machine's TORVELUND_ACCENT must not colour every player's icon.
    const tv::Image picture = tv::renderLogo(n, true, false, tv::builtInAccent());
    images.push_back(n >= 256 ? tv::encodePNG(picture) : bitmapEntry(picture));
    if (images.back().empty()) {
      std::fprintf(stderr, "torvelund-make-icon: cannot encode %d px\n", n);
      return 1;
    }
  }
  std::string file;
  put16(file, 0);
  put16(file, 1);  // an icon, not a cursor
  put16(file, static_cast<uint16_t>(images.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const int n = sizes[i];
    file += static_cast<char>(n >= 256 ? 0 : n);  // 0 means 256
    file += static_cast<char>(n >= 256 ? 0 : n);
    file += '\0';  // no palette
    file += '\0';
    put16(file, 1);   // planes
    put16(file, 32);  // bits per pixel
    put32(file, static_cast<uint32_t>(images[i].size()));
    put32(file, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const std::string& image : images) file += image;

  if (tv::Status written = tv::writeFile(argv[1], file); !written) {
    std::fprintf(stderr, "torvelund-make-icon: %s\n", written.error().message().c_str());
    return 1;
  }
  return 0;
}
