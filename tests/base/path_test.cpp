/*
 * Checks the lexical path functions against fixed input and output pairs, and then the folder
 * layout that `newPaths` derives from a root. `cleanSlashPath` works on "/" paths and gives the
 * same answers everywhere, while joining, parent and base name follow the platform's separator, so
 * those tests come in a Windows and a POSIX form, of which one is compiled. The expected texts are
 * spelled out for each platform rather than computed.
 */
#include <gtest/gtest.h>

#include "base/path.h"
#include "base/paths.h"

namespace tv {
namespace {

// A ".." removes the name before it and stays only where none is left: in "a/../../b" the first
// cancels a and the second remains. Above the root there is nothing to climb to, so "/../a" is
// "/a". An element is special only when it is exactly "." or "..", so "b.." and "..." are plain
// names.
TEST(Path, CleanSlashPath) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"", "."},
      {"a//b/./c/", "a/b/c"},
      {"a/../../b", "../b"},
      {"/../a", "/a"},
      {"mods/x/../y.jar", "mods/y.jar"},
      {"./", "."},
      // Paths clean already stand as they are; one flaw anywhere is cleaned.
      {"mods/a.jar", "mods/a.jar"},
      {"/a/b", "/a/b"},
      {"/", "/"},
      {".a/b../...", ".a/b../..."},
      {"a/b/", "a/b"},
      {"a/b/.", "a/b"},
      {"a/b/..", "a"},
      {"a//b", "a/b"},
      {"../a", "../a"},
      {"//a", "/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanSlashPath(c.in), c.out) << c.in;
}

#ifdef _WIN32
TEST(Path, WindowsJoinAndClean) {
  EXPECT_EQ(joinPath("C:/Users/Иван/", "prism"), "C:\\Users\\Иван\\prism");
  // The parts are joined first and cleaned together, so a ".." in one part removes a name from the
  // part before it.
  EXPECT_EQ(joinPath("C:\\a\\\\b", "..", "c"), "C:\\a\\c");
  EXPECT_EQ(joinPath("C:\\Users\\Иван", "mods\\a.jar"), "C:\\Users\\Иван\\mods\\a.jar");
  EXPECT_EQ(joinPath("C:\\Users\\Иван", "mods/a.jar"), "C:\\Users\\Иван\\mods\\a.jar");
  EXPECT_EQ(joinPath("C:", "a"), "C:\\a");
  EXPECT_EQ(joinPath("//server/share", "a"), "\\\\server\\share\\a");
  EXPECT_EQ(cleanPath("\\\\server\\share\\x\\..\\y"), "\\\\server\\share\\y");
  // A clean path stands as it is; a "/" among its separators is cleaned.
  EXPECT_EQ(cleanPath("C:\\Users\\Иван\\minecraft"), "C:\\Users\\Иван\\minecraft");
  EXPECT_EQ(cleanPath("C:\\Users/Иван\\minecraft"), "C:\\Users\\Иван\\minecraft");
  EXPECT_EQ(cleanPath("/a"), "\\a");
  EXPECT_EQ(parentPath("C:\\a\\b.txt"), "C:\\a");
  // The parent of a file at the drive root keeps its backslash, since "C:" alone would mean the
  // current folder of that drive.
  EXPECT_EQ(parentPath("C:\\b.txt"), "C:\\");
  EXPECT_EQ(baseName("C:\\a\\b.txt\\"), "b.txt");
}

TEST(Paths, KeepRootAndNormaliseTheRest) {
  Paths p = newPaths("D:/Games//Torvelund/");
  // The root stays as the caller wrote it; only the paths built from it are cleaned.
  EXPECT_EQ(p.Root, "D:/Games//Torvelund/");
  EXPECT_EQ(p.Prism, "D:\\Games\\Torvelund\\prism");
  EXPECT_EQ(p.Instance, "D:\\Games\\Torvelund\\prism\\instances\\Torvelund");
  EXPECT_EQ(p.MC, "D:\\Games\\Torvelund\\prism\\instances\\Torvelund\\minecraft");
  EXPECT_EQ(p.prismExe(), "D:\\Games\\Torvelund\\prism\\prismlauncher.exe");
}
#else
TEST(Path, PosixJoinAndClean) {
  EXPECT_EQ(joinPath("/home/иван/", "prism"), "/home/иван/prism");
  EXPECT_EQ(joinPath("", "a"), "a");
  // An empty part adds no separator, so an empty first part does not turn "a" into "/a".
  EXPECT_EQ(joinPath("a", "", "b"), "a/b");
  EXPECT_EQ(joinPath("/home/иван", "mods/a.jar"), "/home/иван/mods/a.jar");
  EXPECT_EQ(joinPath("/home/иван", "mods/./a.jar"), "/home/иван/mods/a.jar");
  EXPECT_EQ(joinPath(".", "a"), "a");
  EXPECT_EQ(joinPath("/", "a"), "/a");
  EXPECT_EQ(parentPath("/a/b.txt"), "/a");
  EXPECT_EQ(parentPath("b.txt"), ".");
  EXPECT_EQ(baseName("/a/b.txt/"), "b.txt");
  EXPECT_EQ(baseName("/"), "/");
}

TEST(Paths, KeepRootAndNormaliseTheRest) {
  Paths p = newPaths("data//x/");
  EXPECT_EQ(p.Root, "data//x/");
  EXPECT_EQ(p.Prism, "data/x/prism");
  // A relative root gives relative paths; nothing is resolved against the current folder.
  EXPECT_EQ(p.MC, "data/x/prism/instances/Torvelund/minecraft");
  EXPECT_EQ(newPaths("Torvelund").prismExe(), "Torvelund/prism/prismlauncher.exe");
}
#endif

}  // namespace
}  // namespace tv
