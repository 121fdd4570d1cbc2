/*
 * Places a ready archive in the data folder, runs the installation on it, and checks that the
 * program, a file below a Cyrillic folder name and a large file come out whole, and that the
 * archive is gone afterwards. The expected hash is computed from the same bytes that were written
 * to disk, so the cached copy matches it and the address in the request has no part to play.
 */
#include <gtest/gtest.h>

#include "base/file.h"
#include "base/path.h"
#include "net/hash.h"
#include "prism/install.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "zip_writer.h"

namespace tv {
namespace {

using test::makeZip;
using test::TempDir;

// The data folder under a profile path with Cyrillic letters and blanks,
// through the wide file API from end to end.
TEST(EnsurePrismOnWindows, UnpacksACachedArchiveUnderACyrillicProfilePath) {
  TempDir dir;
  Paths paths = newPaths(dir.join("Users/Иван Петров/AppData/Local/Torvelund"));
  const std::string archive =
      makeZip({{.name = "PrismLauncher-12.0.0/prismlauncher.exe", .data = "exe"},
               {.name = "PrismLauncher-12.0.0/Папка с пробелом/файл.txt", .data = "да"},
               {.name = "PrismLauncher-12.0.0/bin/Qt6Core.dll", .data = std::string(200000, 'q')}});
  // Root has to exist before the archive is written into it, and the file name has to be the one
  // the installation looks for.
  ASSERT_TRUE(createDirs(paths.Root));
  ASSERT_TRUE(writeFile(joinPath(paths.Root, "prism-12.0.0.zip"), archive));

  Status st = EnsurePrism(Context::background(),
                          {"http://127.0.0.1:9/unused", hashBytes("sha256", archive).value()},
                          nullptr, paths);
  ASSERT_OK(st);
  EXPECT_TRUE(prismInstalled(paths));
  EXPECT_EQ(readFile(joinPath(paths.Prism, "Папка с пробелом", "файл.txt")).value(), "да");
  EXPECT_EQ(readFile(joinPath(paths.Prism, "bin", "Qt6Core.dll")).value().size(), 200000u);
  EXPECT_FALSE(pathExists(joinPath(paths.Root, "prism-12.0.0.zip")));
  // The path was joined with forward slashes; finding the profile name between backslashes shows
  // it was turned into Windows form.
  EXPECT_NE(paths.Prism.find("\\Иван Петров\\"), std::string::npos);
}

}  // namespace
}  // namespace tv
