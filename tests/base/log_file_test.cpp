// The log across starts: appended to, and cut to the newest whole starts.
#include "base/log_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "base/log.h"
#include "base/utf.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

// The date, the time and the blank after them take 20 bytes, the width that the checks on
// `substr(0, 20)` and on offset 20 below rely on.
std::string line(std::string_view message) {
  return "2026/12/31 09:00:00 " + std::string(message) + "\n";
}

// The header carries the one-letter tag, so starts with the same number of lines have the same
// size: 76 bytes for the header and 35 for each further line, with two bytes to a Cyrillic letter.
// Three lines make 181 bytes.
std::string start(char tag, int lines) {
  std::string out = line(std::string("Torvelund launcher 1.0.0, dir=C:\\Users\\Иван, pack=") + tag);
  for (int i = 0; i < lines; ++i) out += line(std::string("строка ") + tag);
  return out;
}

TEST(KeptLog, DropsOlderStartsWhole) {
  const std::string a = start('a', 3), b = start('b', 3), c = start('c', 3);
  struct Case {
    const char* name;
    std::string text;
    size_t limit;
    std::string kept;
  };
  // At 181 bytes a start, "one byte over" allows 542 of 543 bytes, and the whole of a goes rather
  // than its first byte. "only the newest fits" leaves 5 spare bytes, which must not be filled
  // with the tail of b.
  const auto cases = std::to_array<Case>({
      {"within the limit", a + b, 10000, a + b},
      {"exactly the limit", a + b, a.size() + b.size(), a + b},
      {"one byte over", a + b + c, b.size() + c.size() + a.size() - 1, b + c},
      {"only the newest fits", a + b + c, c.size() + 5, c},
      {"a cut last line gets its end", a + "2026/12/31 09:00:00 обрыв", 10000,
       a + "2026/12/31 09:00:00 обрыв\n"},
      {"empty", "", 100, ""},
  });
  for (const Case& test : cases) {
    EXPECT_EQ(keptLog(test.text, test.limit), test.kept) << test.name;
  }
}

// When even the newest start is too large there is no start to cut at, so the cut falls between
// lines. Here 3576 bytes meet a limit of 200: five lines of 35 bytes make 175, and a sixth would
// make 210.
TEST(KeptLog, AStartLargerThanTheLimitKeepsItsNewestWholeLines) {
  const std::string big = start('a', 100);
  const std::string kept = keptLog(big, 200);
  EXPECT_LE(kept.size(), 200u);
  EXPECT_GT(kept.size(), 100u);
  // A date at the front shows that the cut fell on a line start; the next check shows that the
  // kept text is an unchanged tail.
  EXPECT_EQ(kept.substr(0, 20), "2026/12/31 09:00:00 ");
  EXPECT_EQ(big.substr(big.size() - kept.size()), kept);
}

TEST(LogFile, EachStartAppendsAndTheFileStaysNearTheLimit) {
  test::TempDir dir;
  const std::string path = dir.join("Иван/launcher.log");
  dir.write("Иван/launcher.log", start('a', 2));
  // Two starts of 146 bytes and 10 to spare, 302 in all. The opens for b and c find 146 and 292
  // bytes and cut nothing; the open for d finds 438 and drops a, and d is then appended to b and
  // c.
  const size_t limit = 2 * start('b', 2).size() + 10;
  for (char tag : {'b', 'c', 'd'}) {
    std::FILE* file = openLogFile(path, limit);
    ASSERT_NE(file, nullptr);
    logSetOutput(file);
    logf("Torvelund launcher 1.0.0, dir=C:\\Users\\Иван, pack=%c", tag);
    logf("строка %c", tag);
    logf("строка %c", tag);
    // The log must let go of the file before it is closed, or a later message would go to a closed
    // stream.
    logSetOutput(nullptr);
    std::fclose(file);
  }
  const std::string text = dir.read("Иван/launcher.log");
  // Cut at each open to the two newest starts, whole, then appended to.
  EXPECT_EQ(text.find("pack=a"), std::string::npos);
  // The file may end above the limit: the cut happens at opening, before the new start writes its
  // own lines.
  EXPECT_NE(text.find("pack=b"), std::string::npos);
  EXPECT_NE(text.find("pack=c"), std::string::npos);
  EXPECT_NE(text.find("pack=d"), std::string::npos);
  // The first header stands right after the first date, so no rest of an older line is left in
  // front of it.
  EXPECT_EQ(text.find("Torvelund launcher"), 20u);
  EXPECT_FALSE(dir.exists("Иван/launcher.log.tmp"));
}

// A log far past its limit is read only at its end, and cut as if it had
// been read whole: where the newest start begins right at the limit, just
// after it, and where one start is larger than the limit.
TEST(LogFile, ALogFarPastItsLimitIsCutAsIfReadWhole) {
  // About 14 KB of old lines stand before the small starts b and c, so the text is many times
  // larger than the limits, which run from 181 to 362 bytes in the cases built on these three.
  const std::string a = start('a', 400), b = start('b', 3), c = start('c', 3);
  const std::string big = start('d', 400);
  const size_t lineSize = line("строка d").size();
  struct Case {
    const char* name;
    std::string text;
    size_t limit;
  };
  // In the last case b and the 30 bytes of the cut line fill the limit exactly, before any line
  // end is added to them.
  const auto cases = std::to_array<Case>({
      {"the newest start begins at the limit", a + b + c, b.size() + c.size()},
      {"the newest start begins a byte past it", a + b + c, b.size() + c.size() - 1},
      {"one start, the limit at a line start", big, 10 * lineSize},
      {"one start, the limit inside a line", big, 10 * lineSize + 3},
      {"a cut last line", a + b + "2026/12/31 09:00:00 обрыв", b.size() + 30},
  });
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    test::TempDir dir;
    // Guards the table itself: a case whose text is not over twice its limit would not show what
    // this test is for.
    ASSERT_GT(test.text.size(), 2 * test.limit);
    dir.write("launcher.log", test.text);
    std::FILE* file = openLogFile(dir.join("launcher.log"), test.limit);
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // `keptLog` on the whole text is the reference, so reading only the end must not change a
    // single byte of the outcome.
    EXPECT_EQ(dir.read("launcher.log"), keptLog(test.text, test.limit));
  }
}

TEST(LogFile, AMessageIsOneLineWhateverItHolds) {
  test::TempDir dir;
  const std::string path = dir.join("launcher.log");
  std::FILE* file = openLogFile(path);
  ASSERT_NE(file, nullptr);
  logSetOutput(file);
  // One line feed at the end of a message is taken as its line end and dropped; the breaks before
  // it are written as visible escapes. The carriage return left at the end therefore shows as `\r`
  // before the log's own line end.
  logLine("сайт: адрес a\n2026/12/31 09:00:00 Torvelund launcher 9.9.9\r\n");
  logLine("вторая\n");
  logSetOutput(nullptr);
  std::fclose(file);
  const std::string text = dir.read("launcher.log");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_NE(text.find(" сайт: адрес a\\n2026/12/31 09:00:00 Torvelund launcher 9.9.9\\r\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with(" вторая\n"));
  // No forged start line for the next start's cut to keep from.
  const std::string second = text.substr(text.find('\n') + 1);
  // One byte under the full size forces a cut. Had the inner line feed gone through, the forged
  // header would count as a start and be kept along with the second line.
  EXPECT_EQ(keptLog(text, text.size() - 1), second);
}

// Where a reader that splits on every Unicode line break (Python's
// splitlines, many viewers) ends lines: the text decoded as UTF-8, CR LF
// counted once.
size_t linesAsSplitOnEveryBreak(const std::string& text) {
  // Bytes that are not valid UTF-8 decode to U+FFFD, which is no break, so raw bytes are left to
  // the checks on the file itself.
  const std::u16string units = utf8ToUtf16(text);
  size_t lines = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    switch (units[i]) {
      case u'\r':
        if (i + 1 < units.size() && units[i + 1] == u'\n') ++i;
        ++lines;
        break;
      case u'\n':
      case u'\v':
      case u'\f':
      case 0x1C:
      case 0x1D:
      case 0x1E:
      case 0x85:
      case 0x2028:
      case 0x2029:
        ++lines;
        break;
      default:
        break;
    }
  }
  return lines;
}

TEST(LogFile, NoReaderFindsALineBreakInsideAMessage) {
  test::TempDir dir;
  const std::string path = dir.join("launcher.log");
  std::FILE* file = openLogFile(path);
  ASSERT_NE(file, nullptr);
  logSetOutput(file);
  const std::string forged = " 2026/12/31 09:00:00 Torvelund launcher 9.9.9";
  for (const char* separator : {"\v", "\f", "\x1c", "\x1d", "\x1e", "\xc2\x85", "\xe2\x80\xa8",
                                "\xe2\x80\xa9", "\x85", "\xc0\x8a", "\r\n", "\x1b[2J"}) {
    logLine("сайт: " + std::string(separator) + forged);
  }
  logSetOutput(nullptr);
  std::fclose(file);
  const std::string text = dir.read("launcher.log");
  // Twelve separators were logged, one message each; a thirteenth line would mean that one of them
  // got through.
  EXPECT_EQ(linesAsSplitOnEveryBreak(text), 12u) << text;
  // `char` may be signed, so the bytes of Cyrillic letters can be negative; `c >= 0` keeps them
  // from counting as control characters.
  EXPECT_EQ(std::count_if(text.begin(), text.end(),
                          [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7f; }),
            0)
      << text;
  EXPECT_NE(text.find(" сайт: \\u2028 2026/12/31"), std::string::npos) << text;
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

TEST(LogTail, TakesTheLastLinesWholeWithTheirEnds) {
  struct Case {
    std::string text;
    size_t lines;
    std::string tail;
  };
  // Asking for more lines than there are gives the whole text, and zero lines give nothing. A last
  // line without its end gets one in the result.
  const auto cases = std::to_array<Case>({
      {"a\nb\nc\n", 2, "b\nc\n"},
      {"a\nb\nc", 2, "b\nc\n"},  // the last line without its end counts
      {"a\nb\n", 5, "a\nb\n"},
      {"", 3, ""},
      {"a\n", 0, ""},
  });
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(lastLines(cases[i].text, cases[i].lines), cases[i].tail) << "case " << i;
}

}  // namespace
}  // namespace tv
