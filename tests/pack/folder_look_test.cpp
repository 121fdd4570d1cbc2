/*
 * Holds FolderLook to the answers of statPath and statMatches, called on the same paths. The tree
 * is built first and does not change while the looks are compared, so any difference comes from
 * the look itself.
 */
#include "pack/folder_look.h"

#include <gtest/gtest.h>

#include <array>

#include "base/file.h"
#include "base/path.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

// Every look gives what statPath and statMatches give, whichever way it takes.
TEST(FolderLook, AnswersAsStatPathDoes) {
  test::TempDir dir;
  dir.write("config/a.toml", "12345");
  dir.write("empty.txt", "");
  // 310 characters below the temporary folder, past Windows' usual limit of 260, and with letters
  // outside ASCII.
  const std::string deep = "Иван/" + std::string(150, 'd') + "/" + std::string(150, 'e') + ".jar";
  dir.write(deep, "long");
  ASSERT_TRUE(createDirs(dir.join("folder")).ok());
  test::TempDir other;
  other.write("outside.jar", "elsewhere");

  const auto paths = std::to_array<std::string>({
      dir.join("config/a.toml"),
      dir.join("empty.txt"),
      dir.join(deep),
      dir.join("folder"),
      dir.join("missing.jar"),
      dir.join("no-such-folder/missing.jar"),
      other.join("outside.jar"),
      dir.path(),
  });
  // The folder as given may be unclean; the paths inside it are clean.
  for (const std::string& folder : {dir.path(), dir.path() + "/folder/.."}) {
    const FolderLook look(folder);
    for (size_t i = 0; i < paths.size(); ++i) {
      SCOPED_TRACE(testing::Message() << folder << ", path " << i);
      const Result<FileInfo> want = statPath(paths[i]);
      const Result<FileInfo> got = look.stat(paths[i]);
      ASSERT_EQ(got.ok(), want.ok());
      // A missing path must fail with the same message too; there is no size or time to compare
      // after that.
      if (!want) {
        EXPECT_EQ(got.error().message(), want.error().message());
        continue;
      }
      EXPECT_EQ(got->isDir, want->isDir);
      EXPECT_EQ(got->size, want->size);
      EXPECT_EQ(got->mtime, want->mtime);
      // The two strings are fillers. For folders the expected answer is whatever statMatches says,
      // not a fixed true.
      const stateFile recorded{"h", "t", want->size, want->mtime};
      EXPECT_EQ(look.matches(paths[i], recorded), statMatches(paths[i], recorded));
      // The size still agrees here, so a time off by one must be enough to refuse the match.
      const stateFile older{"h", "t", want->size, want->mtime - 1};
      EXPECT_FALSE(look.matches(paths[i], older));
    }
  }
}

}  // namespace
}  // namespace tv
