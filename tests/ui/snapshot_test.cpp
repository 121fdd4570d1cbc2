// The snapshot's PNG file: complete pictures only, replaced by a rename.
#include "ui/snapshot.h"

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "base/file.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "ui/window_size.h"

namespace tv {
namespace {

// Red holds the column, green the row and blue their XOR, each cut to its low eight bits, so
// swapped channels or shifted rows give different bytes. Pixel (300, 2) is 44, 2, 46, 255, since
// 300 - 256 = 44 and 300 ^ 2 = 302.
Image gradientPicture(int w, int h) {
  Image picture;
  picture.w = w;
  picture.h = h;
  picture.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x ^ y);
      p[3] = 255;
    }
  }
  return picture;
}

// The decoded RGBA pixels of a PNG file, or an empty picture.
Image decodePNG(const std::string& path) {
  auto bytes = readFile(path);
  if (!bytes) return {};
  int w = 0, h = 0, channels = 0;
  // The last argument asks stb for four channels whatever the file holds, which is what makes the
  // w * h * 4 length below right.
  unsigned char* pixels =
      stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes->data()),
                            static_cast<int>(bytes->size()), &w, &h, &channels, 4);
  if (!pixels) return {};
  Image picture;
  picture.w = w;
  picture.h = h;
  // The pixels are copied out before stb's buffer is freed; the returned picture owns its own
  // bytes.
  picture.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
  stbi_image_free(pixels);
  return picture;
}

TEST(SnapshotTest, BGRAPixelsBecomeOpaqueRGBA) {
  // The input alphas 0 and 128 both come out as 255, and the colours are not scaled by them: 10,
  // 20, 30 only turns round to 30, 20, 10.
  const uint8_t bgra[] = {1, 2, 3, 0, 10, 20, 30, 128};
  Image picture = pictureFromBGRA(bgra, 2, 1);
  EXPECT_EQ(picture.w, 2);
  EXPECT_EQ(picture.h, 1);
  EXPECT_EQ(picture.rgba, (std::vector<uint8_t>{3, 2, 1, 255, 30, 20, 10, 255}));
}

TEST(SnapshotTest, PictureIsTheClientSizeOfTheScale) {
  // Both sides grow by the scale: 880 * 1.5 = 1320 and 552 * 1.5 = 828.
  EXPECT_EQ(clientSize(1), (PixelSize{880, 552}));
  EXPECT_EQ(clientSize(1.5), (PixelSize{1320, 828}));
}

TEST(SnapshotTest, WritesAPNGThatReplacesTheLastOne) {
  test::TempDir dir;
  const std::string path = dir.join("окно снимок.png");
  // The older content is not a PNG, so a successful decode further down can only come from the new
  // file.
  dir.write("окно снимок.png", "an older picture");

  const Image picture = gradientPicture(880, 552);
  ASSERT_OK(writePNGReplacing(picture, path));

  Image read = decodePNG(path);
  EXPECT_EQ(read.w, 880);
  EXPECT_EQ(read.h, 552);
  // PNG is lossless, so all 880 * 552 * 4 = 1943040 bytes must come back equal.
  EXPECT_TRUE(read.rgba == picture.rgba);
  EXPECT_FALSE(pathExists(path + ".tmp"));
}

TEST(SnapshotTest, MissingFolderWritesNothing) {
  test::TempDir dir;
  const std::string path = dir.join("нет/shot.png");
  EXPECT_FALSE(writePNGReplacing(gradientPicture(4, 4), path));
  EXPECT_FALSE(pathExists(path));
  EXPECT_FALSE(pathExists(path + ".tmp"));
}

TEST(SnapshotTest, EmptyPictureLeavesTheLastFileAlone) {
  test::TempDir dir;
  const std::string path = dir.join("shot.png");
  ASSERT_OK(writePNGReplacing(gradientPicture(4, 4), path));
  EXPECT_ERROR(writePNGReplacing(Image{}, path), ErrorKind::Other, "снимок: нет картинки");
  // The refused write must not have emptied or removed the first picture: decodePNG would then
  // give a width of 0 instead of 4.
  EXPECT_EQ(decodePNG(path).w, 4);
}

}  // namespace
}  // namespace tv
