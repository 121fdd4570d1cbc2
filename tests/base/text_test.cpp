#include <gtest/gtest.h>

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

TEST(Text, TrimSpaceKnowsUnicodeBlanks) {
  EXPECT_EQ(trimSpace("  \t a b \r\n"), "a b");
  EXPECT_EQ(trimSpace("\xc2\xa0x\xe3\x80\x80"), "x");
  EXPECT_EQ(trimSpace("Привет "), "Привет");
  EXPECT_EQ(trimSpace(" \n"), "");
}

TEST(Text, HumanMBUsesADecimalComma) {
  EXPECT_EQ(humanMB(0), "0,0 МБ");
  EXPECT_EQ(humanMB(1572864), "1,5 МБ");
  EXPECT_EQ(humanMB(524288), "0,5 МБ");
  EXPECT_EQ(humanMB(int64_t(1) << 40), "1048576,0 МБ");
}

TEST(Text, SplitReplaceAndCase) {
  EXPECT_EQ(split("1.0.0", '.'), (std::vector<std::string>{"1", "0", "0"}));
  EXPECT_EQ(split("", '.'), (std::vector<std::string>{""}));
  EXPECT_EQ(replaceAll("a.b.c", ".", ","), "a,b,c");
  EXPECT_TRUE(equalFoldASCII("Index_Hash", "index_hash"));
  EXPECT_FALSE(equalFoldASCII("Яa", "яa"));
  EXPECT_EQ(format("%s: ответ %d", "host/x", 404), "host/x: ответ 404");
}

TEST(Utf, RoundTripsAndReplacesBrokenInput) {
  std::string text = "C:\\Users\\Иван\\😀";
  EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(text)), text);
  EXPECT_EQ(utf8ToUtf16("a\xff"
                        "b"),
            u"a\uFFFDb");
  EXPECT_EQ(utf8ToUtf16("\xed\xa0\x80"), u"\uFFFD\uFFFD\uFFFD");  // an encoded surrogate
  EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
}

}  // namespace
}  // namespace tv
