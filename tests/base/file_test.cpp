#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

// A fresh folder whose name holds Cyrillic letters and a blank, removed
// with everything in it afterwards.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_OK(createDirs(joinPath(dir_, "a", "b"))); }
  test::TempDir tmp_;
  const std::string dir_ = tmp_.join("base test Иван");
};

TEST_F(FileTest, WritesAtomicallyAndReadsBack) {
  std::string path = joinPath(dir_, "a", "b", "x.txt");
  ASSERT_OK(writeFile(path, "old"));
  ASSERT_OK(writeFileAtomic(path, "новое"));
  EXPECT_EQ(readFile(path).value(), "новое");
  EXPECT_FALSE(pathExists(path + ".tmp"));
  auto info = statPath(path);
  ASSERT_OK(info);
  EXPECT_FALSE(info->isDir);
  EXPECT_EQ(info->size, 10);
  EXPECT_LE(std::abs(info->mtime - int64_t(std::time(nullptr))), 5);
  EXPECT_TRUE(statPath(joinPath(dir_, "a"))->isDir);
}

TEST_F(FileTest, WritesAtomicallyInPartsOrLeavesTheOldFile) {
  const std::string path = joinPath(dir_, "a", "b", "x.txt");
  ASSERT_OK(writeFile(path, "old"));
  ASSERT_OK(writeFileAtomicInParts(path, [](const FilePartWriter& write) -> Status {
    TRY(write("но"));
    TRY(write(""));
    return write("вое");
  }));
  EXPECT_EQ(readFile(path).value(), "новое");
  EXPECT_FALSE(pathExists(path + ".tmp"));

  const Status failed = writeFileAtomicInParts(path, [](const FilePartWriter& write) -> Status {
    TRY(write("half"));
    return Error("no more");
  });
  EXPECT_ERROR(failed, ErrorKind::Other, "no more");
  EXPECT_EQ(readFile(path).value(), "новое");
  EXPECT_FALSE(pathExists(path + ".tmp"));
}

// A file of the launcher's own is read up to its cap; a larger one is an
// error, also when it is far larger than any memory could hold.
TEST(ReadFileUpTo, ReadsUpToTheCapAndRefusesALargerFile) {
  test::TempDir dir;
  constexpr int64_t kCap = 100000;
  const std::string atCap(kCap, 'x');
  dir.write("Иван/at cap", atCap);
  dir.write("Иван/empty", "");
  dir.write("Иван/over", atCap + "y");
  dir.write("Иван/sparse", "");
  dir.resize("Иван/sparse", uint64_t{200} << 20);  // 200 MiB of nothing

  EXPECT_EQ(readFileUpTo(dir.join("Иван/at cap"), kCap).value(), atCap);
  EXPECT_EQ(readFileUpTo(dir.join("Иван/empty"), kCap).value(), "");
  EXPECT_EQ(readFileUpTo(dir.join("Иван/empty"), 0).value(), "");
  EXPECT_ERROR(readFileUpTo(dir.join("Иван/over"), kCap), ErrorKind::Other,
               "read " + dir.join("Иван/over") + ": больше 100000 байт");
  EXPECT_ERROR(readFileUpTo(dir.join("Иван/sparse"), kCap), ErrorKind::Other,
               "read " + dir.join("Иван/sparse") + ": больше 100000 байт");
  const std::string missing = dir.join("Иван/missing");
  auto read = readFileUpTo(missing, kCap);
  ASSERT_FALSE(read.ok());
  EXPECT_TRUE(startsWith(read.error().message(), "open " + missing + ": "))
      << read.error().message();
}

TEST_F(FileTest, RemoveTellsMissingFromRemoved) {
  std::string path = joinPath(dir_, "a", "b", "x.txt");
  ASSERT_OK(writeFile(path, "x"));
  EXPECT_EQ(removePath(path).value(), Removal::Removed);
  EXPECT_EQ(removePath(path).value(), Removal::NothingThere);
  EXPECT_EQ(removePath(joinPath(dir_, "a", "b")).value(), Removal::Removed);  // an empty folder
  EXPECT_EQ(removePath(joinPath(dir_, "a")).value(), Removal::Removed);
}

// The reason after the path is the system's own, in its words and language,
// so the text is matched up to it.
template <class R>
void expectRefusalNaming(const R& result, const std::string& operationAndPath) {
  ASSERT_FALSE(result.ok()) << "succeeded; expected: " << operationAndPath;
  EXPECT_EQ(result.error().kind(), ErrorKind::Other);
  EXPECT_TRUE(startsWith(result.error().message(), operationAndPath + ": "))
      << result.error().message();
}

TEST_F(FileTest, ErrorsNameTheOperationAndThePath) {
  std::string missing = joinPath(dir_, "нет", "x");
  expectRefusalNaming(readFile(missing), "open " + missing);
  expectRefusalNaming(statPath(missing), "stat " + missing);
  const std::string other = joinPath(dir_, "y");
  expectRefusalNaming(renamePath(missing, other), "rename " + missing + " " + other);
  // A file in the way of a folder.
  const std::string locked = joinPath(dir_, "locked");
  ASSERT_OK(writeFile(locked, "x"));
  expectRefusalNaming(createDirs(joinPath(locked, "sub")), "mkdir " + locked);
}

TEST_F(FileTest, ReadAtLeavesTheSequentialPositionAlone) {
  std::string path = joinPath(dir_, "a", "digits");
  ASSERT_OK(writeFile(path, "0123456789"));
  auto file = File::open(path, File::Mode::Read);
  ASSERT_OK(file);
  char buffer[4] = {};
  auto sequential = [&] {
    auto n = file->read(buffer, 3);
    return n.ok() ? std::string(buffer, *n) : n.error().message();
  };

  EXPECT_EQ(sequential(), "012");
  ASSERT_OK(file->readAt(6, buffer, 4));
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(sequential(), "345");
  // A read that runs past the end fails and still leaves the position.
  Status pastEnd = file->readAt(8, buffer, 4);
  EXPECT_ERROR(pastEnd, ErrorKind::Other, "read " + path + ": неожиданный конец файла");
  EXPECT_EQ(sequential(), "678");
}

// The move of a file still open: over an older file, or refused by a
// folder in its place, after which the file is where it was. Either way it
// is closed, and what was written is whole.
TEST_F(FileTest, MovesAnOpenFileOverTheTargetAndClosesIt) {
  const std::string part = joinPath(dir_, "a", "мод.jar.part");
  const std::string target = joinPath(dir_, "a", "b", "мод.jar");
  ASSERT_OK(writeFile(target, "старый"));
  for (File::Mode mode : {File::Mode::ReadWriteTruncToMove, File::Mode::ReadWriteTrunc}) {
    auto file = File::open(part, mode);
    ASSERT_OK(file);
    ASSERT_OK(file->writeAll("новый", 10));
    ASSERT_OK(file->moveTo(target));
    EXPECT_FALSE(file->isOpen());
    EXPECT_EQ(readFile(target).value(), "новый");
    EXPECT_FALSE(pathExists(part));
    ASSERT_OK(writeFile(target, "старый"));
  }

  const std::string folder = joinPath(dir_, "a", "b", "папка");
  ASSERT_OK(createDirs(folder));
  auto file = File::open(part, File::Mode::ReadWriteTruncToMove);
  ASSERT_OK(file);
  ASSERT_OK(file->writeAll("новый", 10));
  Status refused = file->moveTo(folder);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(startsWith(refused.error().message(), "rename " + part + " " + folder + ": "))
      << refused.error().message();
  EXPECT_FALSE(file->isOpen());
  EXPECT_EQ(readFile(part).value(), "новый");
  EXPECT_TRUE(statPath(folder)->isDir);
}

TEST_F(FileTest, ListsAFolder) {
  ASSERT_OK(writeFile(joinPath(dir_, "a", "файл.txt"), "x"));
  auto names = listFolder(joinPath(dir_, "a"));
  ASSERT_OK(names);
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"b", "файл.txt"}));
  EXPECT_TRUE(listFolder(joinPath(dir_, "a", "b"))->empty());
  expectRefusalNaming(listFolder(joinPath(dir_, "нет")), "list " + joinPath(dir_, "нет"));
}

TEST(File, ExecutablePathResolves) {
  auto exe = executablePath();
  ASSERT_OK(exe);
  EXPECT_TRUE(pathExists(*exe));
  auto real = resolveLinks(*exe);
  ASSERT_OK(real);
  EXPECT_TRUE(pathExists(*real));
  EXPECT_EQ(getEnv("TORVELUND_SURELY_UNSET_VARIABLE"), "");
}

}  // namespace
}  // namespace tv
