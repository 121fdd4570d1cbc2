/*
 * Reads archives made by the test writer, which can also be told to declare a wrong checksum, size
 * or method. Opening parses the directory at the end of the file, and readEntry then pulls one
 * entry through a buffer until the reader reports the end. The tests keep these two stages apart:
 * a file without a usable directory fails on opening, while a damaged entry lets the archive open
 * and fails only when it is read. Messages from opening name the archive, those from reading name
 * the entry.
 */
#include "prism/zip_reader.h"

#include <gtest/gtest.h>

#include <array>

#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "zip_writer.h"

namespace tv {
namespace {

using test::makeZip;
using test::TempDir;
using test::ZipItem;
using test::ZipOptions;

std::string pattern(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = test::patternByte(i);
  return data;
}

// Reads an entry through a buffer of the given size.
Result<std::string> readEntry(const ZipArchive& zip, const ZipEntry& entry, size_t bufferSize) {
  // A count of zero is the end of the entry. The loop has to run until then, because a wrong
  // checksum can be known only after the last byte; stopping once enough bytes have arrived could
  // miss it. After an error the partial data is dropped.
  auto reader = zip.openEntry(entry);
  if (!reader) return reader.error();
  std::string out;
  std::vector<char> buffer(bufferSize);
  while (true) {
    auto got = reader->read(buffer.data(), buffer.size());
    if (!got) return got.error();
    if (*got == 0) return out;
    out.append(buffer.data(), *got);
  }
}

// The folder must stay first and be the only one, since the test below takes index 0 for it. The
// rest covers both storage methods, an empty file, a Cyrillic name and data larger than the bigger
// read buffer.
const std::vector<ZipItem> kMixedItems = {
    {.name = "top/"},
    {.name = "top/stored.txt", .data = "stored text", .deflate = false},
    {.name = "top/deflated.txt", .data = std::string(5000, 'a') + "tail"},
    {.name = "top/Папка с пробелом/файл.txt", .data = "кириллица"},
    {.name = "top/empty.txt", .data = ""},
    {.name = "top/big.bin", .data = pattern(700 * 1024)},
    {.name = "top/big-stored.bin", .data = pattern(200 * 1024), .deflate = false},
};

TEST(ZipReader, ReadsEveryEntryInDirectoryOrderWithPlainAndZip64Records) {
  for (bool zip64 : {false, true}) {
    SCOPED_TRACE(zip64 ? "zip64" : "plain");
    TempDir dir;
    dir.write("a.zip", makeZip(kMixedItems, {.zip64 = zip64, .comment = "a comment"}));
    auto zip = ZipArchive::open(dir.join("a.zip"));
    ASSERT_OK(zip);
    ASSERT_EQ(zip->entries().size(), kMixedItems.size());
    for (size_t i = 0; i < kMixedItems.size(); ++i) {
      const ZipEntry& entry = zip->entries()[i];
      SCOPED_TRACE(entry.Name);
      EXPECT_EQ(entry.Name, kMixedItems[i].name);
      EXPECT_EQ(entry.IsDir, i == 0);
      EXPECT_EQ(entry.UncompressedSize, kMixedItems[i].data.size());
      if (entry.IsDir) continue;
      // A small buffer makes every entry take many reads.
      for (size_t bufferSize : {size_t{1000}, size_t{256 * 1024}}) {
        auto data = readEntry(*zip, entry, bufferSize);
        ASSERT_OK(data);
        EXPECT_EQ(*data, kMixedItems[i].data);
      }
    }
  }
}

TEST(ZipReader, DamagedEntriesAreErrorsNamingTheEntry) {
  const std::string text = pattern(100 * 1024);
  struct Case {
    const char* what;
    ZipItem item;
    const char* error;
  };
  // The text is 102400 bytes long. A declared size of 1000 is passed while inflating, and one of
  // 102401 is never reached, by a single byte. Both checksum cases are needed because stored and
  // deflated entries are read in different ways.
  const auto cases = std::to_array<Case>({
      {"bad CRC, deflated",
       {.name = "x.dll", .data = text, .declaredCRC = 0x12345678},
       "x.dll: запись архива повреждена (не совпала контрольная сумма CRC-32)"},
      {"bad CRC, stored",
       {.name = "x.dll", .data = text, .deflate = false, .declaredCRC = 1},
       "x.dll: запись архива повреждена (не совпала контрольная сумма CRC-32)"},
      {"inflates past its declared size",
       {.name = "x.dll", .data = text, .declaredSize = 1000},
       "x.dll: запись архива повреждена (данных больше, чем заявлено)"},
      {"inflates to less than declared",
       {.name = "x.dll", .data = text, .declaredSize = text.size() + 1},
       "x.dll: запись архива повреждена (данные обрываются)"},
      {"unknown method",
       {.name = "x.dll", .data = text, .method = 14},
       "x.dll: неподдерживаемый способ сжатия 14"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << cases[i].what);
    TempDir dir;
    dir.write("a.zip", makeZip({cases[i].item}));
    auto zip = ZipArchive::open(dir.join("a.zip"));
    // Opening must succeed here: the directory is well formed, and the fault shows only when the
    // entry is read.
    ASSERT_OK(zip);
    EXPECT_ERROR(readEntry(*zip, zip->entries()[0], 4096), ErrorKind::Other, cases[i].error);
  }
}

// The name x.bin has 5 letters, so the changed bytes run from 135 up to but not including 435: 300
// bytes, starting 100 bytes into the stream. The exclusive or with a value other than zero alters
// each of them.
TEST(ZipReader, BrokenDeflateDataIsAnError) {
  const std::string data = pattern(64 * 1024) + std::string(64 * 1024, 'z');
  std::string archive = makeZip({{.name = "x.bin", .data = data}});
  // The deflate stream starts right after the 30-byte local header and the name.
  for (size_t i = 30 + 5 + 100; i < 30 + 5 + 400; ++i)
    archive[i] = static_cast<char>(archive[i] ^ 0x5a);
  TempDir dir;
  dir.write("a.zip", archive);
  auto zip = ZipArchive::open(dir.join("a.zip"));
  ASSERT_OK(zip);
  auto read = readEntry(*zip, zip->entries()[0], 4096);
  ASSERT_FALSE(read);
  // Where the decoder notices the damage depends on the flipped bits, so the test compares only
  // the part of the message that comes before the exact reason.
  EXPECT_TRUE(read.error().message().starts_with("x.bin: запись архива повреждена"))
      << read.error().message();
}

TEST(ZipReader, RefusesWhatIsNoArchive) {
  const std::string good = makeZip({{.name = "a.txt", .data = "hello"}});
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  // Without a comment an archive closes with an end record of 22 bytes. Cutting off 5 bytes spoils
  // that record, so nothing marks the file as an archive. The last case keeps the record whole but
  // leaves only the first 40 bytes before it: the record is found, the directory it points to is
  // not, and the error is a different one.
  const auto cases = std::to_array<Case>({
      {"empty file", "", "файл не является архивом ZIP"},
      {"text", std::string(1000, 'x'), "файл не является архивом ZIP"},
      {"tail cut off", good.substr(0, good.size() - 5), "файл не является архивом ZIP"},
      {"directory cut short", good.substr(0, 40) + good.substr(good.size() - 22),
       "оглавление архива ZIP повреждено"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << cases[i].what);
    TempDir dir;
    dir.write("a.zip", cases[i].bytes);
    auto zip = ZipArchive::open(dir.join("a.zip"));
    ASSERT_FALSE(zip);
    EXPECT_EQ(zip.error().message(), dir.join("a.zip") + ": " + cases[i].error);
  }
}

// An archive without entries consists of little more than its end record. That is valid, so
// opening succeeds with an empty list.
TEST(ZipReader, EmptyArchiveHasNoEntries) {
  TempDir dir;
  dir.write("a.zip", makeZip({}));
  auto zip = ZipArchive::open(dir.join("a.zip"));
  ASSERT_OK(zip);
  EXPECT_TRUE(zip->entries().empty());
}

// The text after the path comes from the system and varies, so only the start is compared.
TEST(ZipReader, MissingFileIsTheSystemsError) {
  TempDir dir;
  auto zip = ZipArchive::open(dir.join("missing.zip"));
  ASSERT_FALSE(zip);
  EXPECT_TRUE(zip.error().message().starts_with("open " + dir.join("missing.zip") + ": "))
      << zip.error().message();
}

}  // namespace
}  // namespace tv
