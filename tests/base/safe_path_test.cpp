/*
 * Checks how relative paths from a pack are placed inside a folder, and which ones are refused.
 * Both `safeJoin` and `SafeFolder` read a backslash as "/", clean the path and then judge the
 * cleaned form, which is also the form quoted in the error. Two tables fix the accepted and the
 * refused paths for `safeJoin`; a grid of roots and paths then holds `SafeFolder::join`,
 * `joinInside` and the platform's `joinPath` to the same answer. The Windows naming rules apply on
 * each platform, so a pack is judged alike everywhere.
 */
#include "base/safe_path.h"

#include <gtest/gtest.h>

#include <array>

#include "base/path.h"
#include "base/text.h"
#include "support/status_matchers.h"

namespace tv {
namespace {

#ifdef _WIN32
const std::string kRoot =
    "C:\\Users\\Иван\\AppData\\Local\\Torvelund\\prism\\instances\\Torvelund\\minecraft";
#else
const std::string kRoot = "/home/иван/.local/share/Torvelund/minecraft";
#endif

// rel written with "/" as the platform path inside kRoot.
std::string inRoot(std::string_view rel) {
  // Built by plain concatenation, so the expected paths do not depend on the join functions under
  // test.
  return kRoot + kPathSeparator + replaceAll(rel, "/", std::string(1, kPathSeparator));
}

TEST(SafeJoin, AcceptedPaths) {
  struct Case {
    const char* rel;
    const char* lands;
  };
  // A ".." is fine as long as the cleaned path stays inside: "config/x/../y.toml" lands at
  // "config/y.toml". The later rows sit just beside the refused names: COM10 has one digit too
  // many, "lpt" has none, and ".nul" has an empty name before its dot.
  const auto cases = std::to_array<Case>({
      {"mods/a.jar", "mods/a.jar"},
      {"mods\\a.jar", "mods/a.jar"},
      {"./mods//a.jar", "mods/a.jar"},
      {"config/x/../y.toml", "config/y.toml"},
      {"mods/", "mods"},
      {"a/./b", "a/b"},
      {"..a", "..a"},
      {"a..b", "a..b"},
      {"config\\sub\\..\\x.cfg", "config/x.cfg"},
      {"моды/мод.jar", "моды/мод.jar"},
      {"a b/c d.txt", "a b/c d.txt"},
      // Names that only look like devices or reserved characters.
      {"config/CONSOLE.txt", "config/CONSOLE.txt"},
      {"COM10.cfg", "COM10.cfg"},
      {"lpt.txt", "lpt.txt"},
      {"mods/.nul", "mods/.nul"},
      {"a.b.c", "a.b.c"},
      {"config/CONOUTS.txt", "config/CONOUTS.txt"},
      {"mods/consoleful-addon.jar", "mods/consoleful-addon.jar"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << i << ": " << cases[i].rel);
    auto joined = safeJoin(kRoot, cases[i].rel);
    ASSERT_OK(joined);
    EXPECT_EQ(*joined, inRoot(cases[i].lands));
  }
}

TEST(SafeJoin, RefusedPathsNameTheCleanedPath) {
  struct Case {
    const char* rel;
    const char* cleaned;
  };
  // Cleaning comes before the verdict: "mods/../../x" becomes "../x" and is refused for climbing
  // out, and "a/.." becomes ".", which names the folder itself and no file in it. A colon is
  // refused anywhere, as it can mean a drive or an alternate data stream.
  const auto cases = std::to_array<Case>({
      {"", "."},
      {".", "."},
      {"./", "."},
      {"a/..", "."},
      {"..", ".."},
      {"../a", "../a"},
      {"a/../..", ".."},
      {"mods/../../x", "../x"},
      {"../x", "../x"},
      {"/x", "/x"},
      {"//x", "/x"},
      {"/../x", "/x"},
      {"C:/x", "C:/x"},
      {"c:x", "c:x"},
      {"mods/a.jar:evil", "mods/a.jar:evil"},
      {"mods/a.jar::$DATA", "mods/a.jar::$DATA"},
      // Backslash tricks: UNC and rooted paths, climbing out.
      {"\\\\server\\share\\x", "/server/share/x"},
      {"\\x", "/x"},
      {"..\\..\\Windows\\System32", "../../Windows/System32"},
      {"mods\\..\\..\\x", "../x"},
      {"C:\\Windows\\x.dll", "C:/Windows/x.dll"},
      {"\\\\?\\C:\\x", "/?/C:/x"},
      {"a\"b:c", "a\"b:c"},
      // Names Windows cannot hold: devices in any folder with any extension,
      // a trailing dot or blank, reserved and control characters.
      {"CON", "CON"},
      {"nul.txt", "nul.txt"},
      {"config/AUX", "config/AUX"},
      {"config/COM1.cfg", "config/COM1.cfg"},
      {"Lpt9.tar.gz", "Lpt9.tar.gz"},
      {"prn/x.txt", "prn/x.txt"},
      {"NUL .txt", "NUL .txt"},
      {"com0", "com0"},
      {"COM\u00b9.txt", "COM\u00b9.txt"},
      {"CONIN$", "CONIN$"},
      {"logs/conout$.log", "logs/conout$.log"},
      {"config/t.txt.", "config/t.txt."},
      {"...", "..."},
      {"mods/a.jar ", "mods/a.jar "},
      {"dir /x", "dir /x"},
      {"a<b", "a<b"},
      {"a>b", "a>b"},
      {"a\"b", "a\"b"},
      {"a|b", "a|b"},
      {"a?b", "a?b"},
      {"mods/*.jar", "mods/*.jar"},
      {"a\tb", "a\tb"},
      {"line\nbreak", "line\nbreak"},
      {"del\x7f", "del\x7f"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << i << ": " << cases[i].rel);
    auto joined = safeJoin(kRoot, cases[i].rel);
    // `quote` escapes the cleaned path as well, so a name with a line feed or a tab still gives a
    // message of one line.
    EXPECT_ERROR(joined, ErrorKind::Other, "плохой путь в сборке: " + quote(cases[i].cleaned));
  }
}

// A folder that many paths are joined to gives what the platform's join of
// the cleaned path gives, whatever form the folder is written in.
TEST(SafeFolder, JoinsAsThePlatformJoinOfTheCleanedPath) {
#ifdef _WIN32
  // The forms differ in what a join must add: "C:\\" ends in its separator already, "C:game" is
  // relative to the drive's current folder, and "a\\.." cleans to ".", which vanishes from the
  // joined path.
  const auto roots =
      std::to_array<std::string>({kRoot, kRoot + "\\", "C:/Users/Иван//minecraft", "C:\\",
                                  "C:", "C:game", "\\\\server\\share", ".", "a\\..", "game", ""});
#else
  const auto roots = std::to_array<std::string>(
      {kRoot, kRoot + "/", "/home//иван/./minecraft", "/", ".", "a/..", "game", ""});
#endif
  // Good and bad paths are mixed, so both outcomes are compared for each root.
  const auto rels = std::to_array<std::string>({"mods/a.jar", "mods\\a.jar", "./mods//a.jar",
                                                "config/x/../y.toml", "моды/мод.jar", "a", "..a",
                                                "../x", "mods/a.jar:evil", "config/nul.txt"});
  for (const std::string& root : roots) {
    const SafeFolder folder(root, "плохой путь");
    for (const std::string& rel : rels) {
      SCOPED_TRACE(::testing::Message() << root << " + " << rel);
      auto joined = folder.join(rel);
      auto alone = joinInside(root, rel, "плохой путь");
      const std::string clean = cleanSlashPath(replaceAll(rel, "\\", "/"));
      // On a refusal both ways must fail with the same text, and there is no joined path to
      // compare, so the loop goes on to the next one.
      if (!joined) {
        EXPECT_ERROR(alone, ErrorKind::Other, joined.error().message());
        EXPECT_EQ(joined.error().message(), "плохой путь: " + quote(clean));
        continue;
      }
      ASSERT_OK(alone);
      EXPECT_EQ(*joined, *alone);
      // Agreement between the two is not enough, as both could be wrong alike; `joinPath` on the
      // cleaned path is the outside measure.
      EXPECT_EQ(*joined, joinPath(root, clean));
    }
  }
}

TEST(SafeJoin, NameLengthCountsUtf16Units) {
  const std::string latin255(255, 'a');
  std::string cyrillic255;
  for (int i = 0; i < 255; ++i) cyrillic255 += "ж";  // 510 bytes, 255 units
  // The limit of 255 holds for each name and not for the whole path: "mods/" and 255 letters make
  // 260 units and pass.
  for (const std::string& name : {latin255, cyrillic255, "mods/" + latin255}) {
    auto joined = safeJoin(kRoot, name);
    EXPECT_OK(joined);
  }
  // One unit more, 256, is refused, also when the long name is a folder in the middle of the path.
  // Counted in bytes, the 510 of the Cyrillic name above would have been refused too.
  for (const std::string& name : {latin255 + "b", cyrillic255 + "ж", "mods/" + latin255 + "b/x"}) {
    auto joined = safeJoin(kRoot, name);
    EXPECT_ERROR(joined, ErrorKind::Other, "плохой путь в сборке: " + quote(name));
  }
}

}  // namespace
}  // namespace tv
