/*
 * Checks the text helpers and the conversions between UTF-8 and UTF-16 with fixed pairs of input
 * and output. `quote` and `oneLine` share their escapes for control characters and bad bytes, but
 * `quote` also adds quotation marks and escapes those, backslashes and some unseen characters such
 * as U+00A0, which `oneLine` leaves alone. Input that is not valid is never dropped: the escaping
 * functions show its bytes, and the conversions put U+FFFD in its place.
 */
#include <gtest/gtest.h>

#include <array>

#include "base/text.h"
#include "base/utf.h"

namespace tv {
namespace {

TEST(Quote, EscapesWhatCannotBeSeen) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"mods/a.jar", "\"mods/a.jar\""},
      {"Иван", "\"Иван\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\nbreak\ttab", "\"line\\nbreak\\ttab\""},
      {std::string("nul\0x", 5), "\"nul\\x00x\""},
      {"\x7f", "\"\\x7f\""},
      {"bad\xff", "\"bad\\xff\""},
      {"nb\xc2\xa0sp", "\"nb\\u00a0sp\""},
      {"\xef\xbb\xbf", "\"\\ufeff\""},
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quote(c.in), c.out) << c.in;
}

// Every character a reader may split a line on, or act on, is escaped; the
// rest of a message stands as it was written.
TEST(OneLine, EscapesEveryBreakAndControl) {
  struct Case {
    std::string in, out;
  };
  const auto cases = std::to_array<Case>({
      {std::string(1, '\0'), "\\x00"},
      {"\x01", "\\x01"},
      {"\x02", "\\x02"},
      {"\x03", "\\x03"},
      {"\x04", "\\x04"},
      {"\x05", "\\x05"},
      {"\x06", "\\x06"},
      {"\x07", "\\a"},
      {"\x08", "\\b"},
      {"\x09", "\\t"},
      {"\x0a", "\\n"},
      {"\x0b", "\\v"},
      {"\x0c", "\\f"},
      {"\x0d", "\\r"},
      {"\x0e", "\\x0e"},
      {"\x0f", "\\x0f"},
      {"\x10", "\\x10"},
      {"\x11", "\\x11"},
      {"\x12", "\\x12"},
      {"\x13", "\\x13"},
      {"\x14", "\\x14"},
      {"\x15", "\\x15"},
      {"\x16", "\\x16"},
      {"\x17", "\\x17"},
      {"\x18", "\\x18"},
      {"\x19", "\\x19"},
      {"\x1a", "\\x1a"},
      {"\x1b", "\\x1b"},
      {"\x1c", "\\x1c"},
      {"\x1d", "\\x1d"},
      {"\x1e", "\\x1e"},
      {"\x1f", "\\x1f"},
      {"\x7f", "\\x7f"},
      {"\r\n", "\\r\\n"},
      {"\xc2\x80", "\\u0080"},
      {"\xc2\x85", "\\u0085"},  // NEL
      {"\xc2\x9f", "\\u009f"},
      {"\xe2\x80\xa8", "\\u2028"},  // line separator
      {"\xe2\x80\xa9", "\\u2029"},  // paragraph separator
      // Bytes that are not UTF-8 never pass as a break in some other reading.
      {"\x85", "\\x85"},
      {"\xc0\x8a", "\\xc0\\x8a"},           // an overlong LF
      {"\xe0\x80\x8d", "\\xe0\\x80\\x8d"},  // an overlong CR
      {"\xe2\x80", "\\xe2\\x80"},           // a separator cut short
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
      {"\xff", "\\xff"},
      // What stands as it is.
      {"C:\\Users\\Иван \"a\" 1,5 МБ", "C:\\Users\\Иван \"a\" 1,5 МБ"},
      {"nb\xc2\xa0sp \xe2\x80\xa7 \xf0\x9f\x98\x80", "nb\xc2\xa0sp \xe2\x80\xa7 \xf0\x9f\x98\x80"},
      {"", ""},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    // Neighbours on both sides show that an escape swallows nothing around it: the separator cut
    // short must not take the "b" as its missing byte.
    EXPECT_EQ(oneLine("a" + cases[i].in + "b"), "a" + cases[i].out + "b") << "case " << i;
  }
}

TEST(Text, TrimSpaceKnowsUnicodeBlanks) {
  EXPECT_EQ(trimSpace("  \t a b \r\n"), "a b");
  // U+00A0 in front and U+3000 behind, two and three bytes long, are removed whole.
  EXPECT_EQ(trimSpace("\xc2\xa0x\xe3\x80\x80"), "x");
  EXPECT_EQ(trimSpace("Привет "), "Привет");
  EXPECT_EQ(trimSpace(" \n"), "");
}

TEST(Text, HumanMBUsesADecimalComma) {
  EXPECT_EQ(humanMB(0), "0,0 МБ");
  // A unit is 1048576 bytes, so 1572864 is one and a half; 2 to the power of 40 gives 1048576,0,
  // with no grouping of digits and no larger unit.
  EXPECT_EQ(humanMB(1572864), "1,5 МБ");
  EXPECT_EQ(humanMB(524288), "0,5 МБ");
  EXPECT_EQ(humanMB(int64_t(1) << 40), "1048576,0 МБ");
}

TEST(Text, SplitReplaceAndCase) {
  EXPECT_EQ(split("1.0.0", '.'), (std::vector<std::string>{"1", "0", "0"}));
  // An empty text still gives one part, the empty one, and not an empty list.
  EXPECT_EQ(split("", '.'), (std::vector<std::string>{""}));
  EXPECT_EQ(replaceAll("a.b.c", ".", ","), "a,b,c");
  EXPECT_TRUE(equalFoldASCII("Index_Hash", "index_hash"));
  // Only A to Z are folded: the two Cyrillic letters differ in case and so stay different.
  EXPECT_FALSE(equalFoldASCII("Яa", "яa"));
  EXPECT_EQ(format("%s: ответ %d", "host/x", 404), "host/x: ответ 404");
}

TEST(Utf, RoundTripsAndReplacesBrokenInput) {
  std::string text = "C:\\Users\\Иван\\😀";
  EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(text)), text);
  // The literal is split because "\xffb" would be read as one longer hex escape.
  EXPECT_EQ(utf8ToUtf16("a\xff"
                        "b"),
            u"a\uFFFDb");
  EXPECT_EQ(utf8ToUtf16("\xed\xa0\x80"), u"\uFFFD\uFFFD\uFFFD");  // an encoded surrogate
  // Half of a surrogate pair has no UTF-8 form of its own, so it becomes U+FFFD, the bytes EF BF
  // BD.
  EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
}

}  // namespace
}  // namespace tv
