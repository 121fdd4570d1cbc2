/*
 * Unpacks small archives built in memory into a temporary folder and compares the resulting files
 * and folders with what is expected. tree turns a folder into a map, so one comparison finds
 * missing, additional and changed files alike. The tests cover the removal of a common top folder,
 * entries whose names are refused, damaged entries and files that cannot be written. Entries are
 * handled in archive order, and the first error ends the work while earlier files remain, which is
 * why several archives place a good entry before the bad one and another after it.
 */
#include "prism/unzip.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>

#include "base/file.h"
#include "base/path.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "zip_writer.h"

namespace tv {
namespace {

using test::makeZip;
using test::TempDir;
using test::ZipItem;

namespace fs = std::filesystem;

// Going through char8_t tells the path that the bytes are UTF-8; on Windows a plain char string
// would be read in the system's code page and Cyrillic names would be garbled.
fs::path fsPath(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// Every file under root as "/"-separated relative name to content, and every
// folder as name + "/" to "".
std::map<std::string, std::string> tree(const std::string& root) {
  std::map<std::string, std::string> found;
  for (const auto& item : fs::recursive_directory_iterator(fsPath(root))) {
    // The generic form has forward slashes on every platform, so the expected maps can be written
    // once.
    std::u8string rel = fs::relative(item.path(), fsPath(root)).generic_u8string();
    std::string name(rel.begin(), rel.end());
    if (item.is_directory()) {
      // The slash at the end keeps folders apart from files and lets an empty folder show up in
      // the comparison.
      found[name + "/"] = "";
    } else {
      std::u8string full = item.path().u8string();
      found[name] = readFile(std::string(full.begin(), full.end())).value();
    }
  }
  return found;
}

TEST(Unzip, DropsOnlyASingleCommonTopFolder) {
  struct Case {
    const char* what;
    std::vector<ZipItem> items;
    std::map<std::string, std::string> want;
  };
  // The top folder goes only when all entries share it. Its own entry, Prism/, then has no name
  // left and creates nothing. Folders such as jars/ must appear even though no entry names them,
  // since a file lies inside. With ab and abc the whole first part of the name has to be compared;
  // a plain prefix test would take ab for a common folder.
  const auto cases = std::to_array<Case>({
      {"one top folder with its own entry",
       {{.name = "Prism/"},
        {.name = "Prism/prismlauncher.exe", .data = "exe"},
        {.name = "Prism/bin/"},
        {.name = "Prism/bin/qt.dll", .data = "dll", .deflate = false}},
       {{"prismlauncher.exe", "exe"}, {"bin/", ""}, {"bin/qt.dll", "dll"}}},
      {"one top folder without its own entry",
       {{.name = "Prism/prismlauncher.exe", .data = "exe"},
        {.name = "Prism/jars/a.jar", .data = "jar"}},
       {{"prismlauncher.exe", "exe"}, {"jars/", ""}, {"jars/a.jar", "jar"}}},
      {"files at the top",
       {{.name = "prismlauncher.exe", .data = "exe"}, {.name = "bin/qt.dll", .data = "dll"}},
       {{"prismlauncher.exe", "exe"}, {"bin/", ""}, {"bin/qt.dll", "dll"}}},
      {"two top folders",
       {{.name = "a/x.txt", .data = "x"}, {.name = "b/y.txt", .data = "y"}},
       {{"a/", ""}, {"a/x.txt", "x"}, {"b/", ""}, {"b/y.txt", "y"}}},
      {"a top name that is only a prefix of another",
       {{.name = "ab/x.txt", .data = "x"}, {.name = "abc/y.txt", .data = "y"}},
       {{"ab/", ""}, {"ab/x.txt", "x"}, {"abc/", ""}, {"abc/y.txt", "y"}}},
      {"Cyrillic names and blanks",
       {{.name = "Сборка/Мои файлы/настройки.txt", .data = "да"}},
       {{"Мои файлы/", ""}, {"Мои файлы/настройки.txt", "да"}}},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << cases[i].what);
    TempDir dir;
    dir.write("a.zip", makeZip(cases[i].items));
    const std::string dest = dir.join("out");
    ASSERT_OK(unzipTo(dir.join("a.zip"), dest));
    EXPECT_EQ(tree(dest), cases[i].want);
  }
}

TEST(Unzip, AnEntryThatClimbsOutStopsTheUnpackingThere) {
  struct Case {
    std::string name;
    std::string shownAs;
  };
  const auto cases = std::to_array<Case>({
      {"../evil.txt", "../evil.txt"},
      {"bin/../../evil.txt", "../evil.txt"},
      {"..\\evil.txt", "../evil.txt"},
      {"/etc/evil.txt", "/etc/evil.txt"},
      {"C:/evil.txt", "C:/evil.txt"},
      {"bin/file.txt:stream", "bin/file.txt:stream"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << cases[i].name);
    TempDir dir;
    dir.write("a.zip", makeZip({{.name = "first.txt", .data = "1"},
                                {.name = cases[i].name, .data = "evil"},
                                {.name = "after.txt", .data = "2"}}));
    Status st = unzipTo(dir.join("a.zip"), dir.join("out"));
    EXPECT_ERROR(st, ErrorKind::Other, "плохой путь в архиве: \"" + cases[i].shownAs + "\"");
    // The exact map shows both halves of the rule: the entry before the bad one is on disk, the
    // one after it was never reached.
    EXPECT_EQ(tree(dir.join("out")), (std::map<std::string, std::string>{{"first.txt", "1"}}));
    // This is where ../evil.txt would land when counted from the out folder.
    EXPECT_FALSE(dir.exists("evil.txt"));
  }
}

// The declared checksum does not fit the data, so bad.dll fails while it is unpacked. The entry
// before it stays on disk and the one after it is not created.
TEST(Unzip, ADamagedEntryIsAnErrorAndEarlierFilesStay) {
  TempDir dir;
  dir.write("a.zip", makeZip({{.name = "good.txt", .data = "fine"},
                              {.name = "bad.dll", .data = std::string(3000, 'q'), .declaredCRC = 7},
                              {.name = "after.txt", .data = "never"}}));
  Status st = unzipTo(dir.join("a.zip"), dir.join("out"));
  EXPECT_ERROR(st, ErrorKind::Other,
               "bad.dll: запись архива повреждена (не совпала контрольная сумма CRC-32)");
  EXPECT_EQ(dir.read("out/good.txt"), "fine");
  EXPECT_FALSE(dir.exists("out/after.txt"));
}

// The old program is 10000 bytes long and the new one 3, so equality also proves that no old tail
// is left. The top folder P is dropped, which makes the entry meet the existing file.
TEST(Unzip, OverwritesFilesAndLeavesOthersAlone) {
  TempDir dir;
  dir.write("out/prismlauncher.exe", std::string(10000, 'o'));
  dir.write("out/accounts.json", "mine");
  dir.write("a.zip", makeZip({{.name = "P/prismlauncher.exe", .data = "new"}}));
  ASSERT_TRUE(unzipTo(dir.join("a.zip"), dir.join("out")));
  EXPECT_EQ(dir.read("out/prismlauncher.exe"), "new");
  EXPECT_EQ(dir.read("out/accounts.json"), "mine");
}

TEST(Unzip, AFileThatCannotBeCreatedNamesTheEntry) {
  TempDir dir;
  // A folder where the file should go cannot be opened for writing, as a
  // file held open by a running Prism cannot.
  ASSERT_TRUE(createDirs(dir.join("out/bin/qt.dll")));
  dir.write("a.zip", makeZip({{.name = "prismlauncher.exe", .data = "exe"},
                              {.name = "bin/qt.dll", .data = "dll"}}));
  Status st = unzipTo(dir.join("a.zip"), dir.join("out"));
  ASSERT_FALSE(st);
  // The prefix holds the entry's name and a hint that Prism may be running; the system's reason
  // follows and is not compared.
  EXPECT_TRUE(st.error().message().starts_with("bin/qt.dll (Prism запущен?): "))
      << st.error().message();
}

// No entry has been reached yet, so the message starts with the archive's path, without an entry
// name.
TEST(Unzip, AnArchiveThatCannotBeOpenedIsReturnedUnchanged) {
  TempDir dir;
  dir.write("a.zip", "not an archive at all, just text");
  EXPECT_ERROR(unzipTo(dir.join("a.zip"), dir.join("out")), ErrorKind::Other,
               dir.join("a.zip") + ": файл не является архивом ZIP");
}

// An archive made by `cmake -E tar --format=zip` at build time, as the
// stand-in Prism archive of the end-to-end tests is made: it uses data
// descriptors and extra fields that a hand-made archive does not.
TEST(Unzip, UnpacksAnArchiveMadeByCMake) {
  auto self = executablePath();
  ASSERT_TRUE(self);
  const std::string archive = joinPath(parentPath(*self), "cmake-made.zip");
  TempDir dir;
  Status st = unzipTo(archive, dir.path());
  ASSERT_OK(st);
  auto files = tree(dir.path());
  // The count is asserted first because operator[] on a map would insert an empty string for a
  // name that is missing.
  ASSERT_EQ(files.count("prismlauncher.exe"), 1u);
  EXPECT_EQ(files["prismlauncher.exe"], "stand-in program\n");
  ASSERT_EQ(files.count("bin/big.txt"), 1u);
  EXPECT_EQ(files["bin/big.txt"].size(), 200000u);
}

}  // namespace
}  // namespace tv
