/*
 * Turns raw window pixels into an RGBA picture, encodes it as PNG in memory and puts it on disk by
 * way of a temporary file. An error on the way returns before the rename, so the earlier file at
 * path stays as it was.
 */
#include "ui/snapshot.h"

#include "base/file.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace tv {

Image pictureFromBGRA(const uint8_t* bgra, int w, int h) {
  Image picture;
  picture.w = w;
  picture.h = h;
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  picture.rgba.resize(pixels * 4);
  uint8_t* out = picture.rgba.data();
  for (size_t i = 0; i < pixels; ++i, bgra += 4, out += 4) {
    out[0] = bgra[2];
    out[1] = bgra[1];
    out[2] = bgra[0];
    // GDI drawing often leaves the fourth byte at 0, which a PNG viewer would show as transparent.
    out[3] = 255;
  }
  return picture;
}

namespace {

// Appends rather than assigns, so the result is whole even if the encoder delivers it in pieces.
void appendTo(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<size_t>(size));
}

}  // namespace

std::string encodePNG(const Image& picture) {
  std::string png;
  if (picture.w <= 0 || picture.h <= 0 ||
      picture.rgba.size() < static_cast<size_t>(picture.w) * picture.h * 4 ||
      !stbi_write_png_to_func(appendTo, &png, picture.w, picture.h, 4, picture.rgba.data(),
                              picture.w * 4)) {
    return {};
  }
  return png;
}

Status writePNGReplacing(const Image& picture, const std::string& path) {
  // Checked before the temporary file is opened; a 2 × 2 picture needs at least 16 bytes.
  if (picture.w <= 0 || picture.h <= 0 ||
      picture.rgba.size() < static_cast<size_t>(picture.w) * picture.h * 4) {
    return Error("снимок: нет картинки");
  }
  const std::string temporary = path + ".tmp";
  File file = TRY(File::open(temporary, File::Mode::ReadWriteTrunc, 0666));

  const std::string png = encodePNG(picture);
  if (png.empty()) return Error("снимок: PNG не записан");
  TRY(file.writeAll(png.data(), png.size()));
  // Closed first, because Windows can refuse to rename a file that is still open.
  TRY(file.close());
  return renamePath(temporary, path);
}

}  // namespace tv
