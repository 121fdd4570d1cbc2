// The swap of an executable with its verified successor, on real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "app/self_update.h"
#include "base/file.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

TEST(ReplaceExecutable, PutsTheNewFileInPlaceAndKeepsTheOldOne) {
  test::TempDir dir;
  dir.write("Лаунчер/launcher.exe", "old build");
  dir.write("Лаунчер/launcher.exe.new", "new build");
  dir.write("Лаунчер/launcher.exe.old", "an even older build");

  ASSERT_OK(replaceExecutable(dir.join("Лаунчер/launcher.exe")));

  EXPECT_EQ(dir.read("Лаунчер/launcher.exe"), "new build");
  EXPECT_EQ(dir.read("Лаунчер/launcher.exe.old"), "old build");
  EXPECT_FALSE(dir.exists("Лаунчер/launcher.exe.new"));
}

TEST(ReplaceExecutable, OldFileThatCannotMoveAsideDropsTheDownload) {
  test::TempDir dir;
  dir.write("launcher.exe", "old build");
  dir.write("launcher.exe.new", "new build");
  dir.write("launcher.exe.old/busy", "a folder that is not empty stands in the way");

  // After the path comes the system's reason, in its own words; Windows
  // refuses the folder as access denied, which the launcher reads as a
  // file held by another program, so only the text is the same everywhere.
  const std::string exe = dir.join("launcher.exe");
  Status swapped = replaceExecutable(exe);
  ASSERT_FALSE(swapped.ok());
  EXPECT_TRUE(swapped.error().message().starts_with("rename " + exe + " " + exe + ".old: "))
      << swapped.error().message();

  EXPECT_EQ(dir.read("launcher.exe"), "old build");
  EXPECT_FALSE(dir.exists("launcher.exe.new"));
}

TEST(ReplaceExecutable, NewFileThatCannotMoveInPutsTheOldOneBack) {
  test::TempDir dir;
  dir.write("launcher.exe", "old build");  // and no launcher.exe.new to move in

  const std::string exe = dir.join("launcher.exe");
  Status swapped = replaceExecutable(exe);
  ASSERT_FALSE(swapped.ok());
  EXPECT_EQ(swapped.error().kind(), ErrorKind::Other);
  EXPECT_TRUE(swapped.error().message().starts_with("rename " + exe + ".new " + exe + ": "))
      << swapped.error().message();

  EXPECT_EQ(dir.read("launcher.exe"), "old build");
  EXPECT_FALSE(dir.exists("launcher.exe.old"));
}

TEST(CleanupOldExe, RemovesTheRunningExecutablesOldFile) {
  Result<std::string> self = executablePath();
  ASSERT_OK(self);
  const std::string old = *self + ".old";
  ASSERT_OK(writeFile(old, "left by a swap"));

  cleanupOldExe();

  EXPECT_FALSE(pathExists(old));
  cleanupOldExe();  // nothing left to remove is fine
}

TEST(CleanupOldExe, StartedThroughALinkRemovesTheOldFileBesideTheTarget) {
  test::TempDir dir;
  dir.write("Лаунчер/launcher.exe", "new build");
  dir.write("Лаунчер/launcher.exe.old", "left by a swap through the link");
  auto fsPath = [&](std::string_view rel) {
    const std::string path = dir.join(rel);
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
  };
  std::error_code failed;
  std::filesystem::create_symlink(fsPath("Лаунчер/launcher.exe"), fsPath("launcher.exe"), failed);
  if (failed) GTEST_SKIP() << "no links here: " << failed.message();

  cleanupOldExeAt(dir.join("launcher.exe"));

  EXPECT_FALSE(dir.exists("Лаунчер/launcher.exe.old"));
  EXPECT_EQ(dir.read("Лаунчер/launcher.exe"), "new build");
}

}  // namespace
}  // namespace tv
