#include "net/hash.h"

#include <gtest/gtest.h>

#include <array>

#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace tv {
namespace {

TEST(Hash, KnownDigestsInEveryFormat) {
  struct Case {
    const char* name;
    const char* data;
    const char* hex;
  };
  const auto cases = std::to_array<Case>({
      {"sha1", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"sha1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"sha256", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"SHA256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"Sha256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"sha512", "",
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
       "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
      {"SHA512", "abc",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
       "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    auto hex = hashBytes(cases[i].name, cases[i].data);
    ASSERT_OK(hex);
    EXPECT_EQ(*hex, cases[i].hex);
  }
}

TEST(Hash, UnknownNamesAreRefusedWithTheNameAsPassed) {
  struct Case {
    const char* name;
    const char* message;
  };
  const auto cases = std::to_array<Case>({
      {"sha-256", "неизвестный формат хеша \"sha-256\""},
      {"md5", "неизвестный формат хеша \"md5\""},
      {"", "неизвестный формат хеша \"\""},
      {"sha256 ", "неизвестный формат хеша \"sha256 \""},
      {"Хеш\"x", "неизвестный формат хеша \"Хеш\\\"x\""},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    auto hasher = newHasher(cases[i].name);
    EXPECT_ERROR(hasher, ErrorKind::Other, cases[i].message);
    EXPECT_ERROR(hashBytes(cases[i].name, "abc"), ErrorKind::Other, cases[i].message);
  }
}

TEST(Hash, PiecesGiveTheDigestOfTheWholeAndDigestMayBeReadEarly) {
  std::string data = test::patternData(200003);
  auto hasher = newHasher("sha256");
  ASSERT_OK(hasher);
  (*hasher)->update(data.data(), 1000);
  std::string early = (*hasher)->hexDigest();
  EXPECT_EQ(early, *hashBytes("sha256", data.substr(0, 1000)));
  (*hasher)->update(data.data() + 1000, data.size() - 1000);
  EXPECT_EQ((*hasher)->hexDigest(), *hashBytes("sha256", data));
}

TEST(Hash, FileDigestMatchesTheBytes) {
  test::TempDir dir;
  std::string data = test::patternData(300001);
  dir.write("файлы/мод.jar", data);
  for (const char* name : {"sha1", "sha256", "sha512"}) {
    auto fromFile = hashFile(name, dir.join("файлы/мод.jar"));
    ASSERT_OK(fromFile);
    EXPECT_EQ(*fromFile, *hashBytes(name, data)) << name;
  }
}

TEST(Hash, FileErrors) {
  test::TempDir dir;
  auto missing = hashFile("sha256", dir.join("missing"));
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().message().find("missing"), std::string::npos)
      << missing.error().message();
  // The format is checked before the file is touched.
  auto badName = hashFile("md5", dir.join("missing"));
  EXPECT_ERROR(badName, ErrorKind::Other, "неизвестный формат хеша \"md5\"");
}

TEST(Hash, ExpectedDigestIgnoresCaseButNothingIsTrimmed) {
  const std::string computed = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_TRUE(digestMatches(computed, computed));
  EXPECT_TRUE(
      digestMatches(computed, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
  EXPECT_FALSE(digestMatches(computed, computed + " "));
  EXPECT_FALSE(digestMatches(computed, " " + computed));
  EXPECT_FALSE(digestMatches(computed, computed.substr(0, 63)));
  EXPECT_FALSE(digestMatches(computed, ""));
}

}  // namespace
}  // namespace tv
