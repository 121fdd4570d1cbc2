/*
 * Checks the digests given by hashBytes, hashFile and newHasher, and the comparison in
 * digestMatches, against fixed values and against each other. Strings are hashed in one call
 * first; later tests feed a hasher in pieces or go through a file and expect the same text.
 * murmur2 starts from the count of its non-whitespace bytes, which is known only after the whole
 * input has been seen, so its hasher asks for the input a second time. For it mixedBytes makes the
 * awkward input and murmur2AtOnce works out the expected value independently of the hasher.
 */
#include "net/hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace tv {
namespace {

// The SHA formats and md5 come out as lower-case hex and murmur2 as a decimal number, whatever the
// case of the format name.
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
      {"md5", "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"MD5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"md5", "a b\tc\rd\ne", "826c73577c5b2dfb9cc913ac5faadf0d"},
      // murmur2's values come from a plain implementation of CurseForge's
      // fingerprint written apart from this code (in Python): whitespace
      // bytes do not count, not even towards the length.
      {"murmur2", "", "1540447798"},
      {"murmur2", " \t\r\n", "1540447798"},
      {"Murmur2", "abc", "1621425345"},
      {"murmur2", "abcd", "3376380438"},
      {"murmur2", "abcde", "3469237630"},
      {"murmur2", "a b\tc\rd\ne", "3469237630"},
      {"murmur2", "hello world", "2824650221"},
      {"murmur2", "Torvelund\r\n\tmod = \"x\"\n", "2198800475"},
  });
  // Several rows share a format name, so a failure is traced by the row's index.
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    auto hex = hashBytes(cases[i].name, cases[i].data);
    ASSERT_OK(hex);
    EXPECT_EQ(*hex, cases[i].hex);
  }
}

// The name is not trimmed or normalised before the lookup, so a trailing blank or an added hyphen
// makes it unknown. In the message a quote inside the name is escaped with a backslash.
TEST(Hash, UnknownNamesAreRefusedWithTheNameAsPassed) {
  struct Case {
    const char* name;
    const char* message;
  };
  const auto cases = std::to_array<Case>({
      {"sha-256", "неизвестный формат хеша \"sha-256\""},
      {"md-5", "неизвестный формат хеша \"md-5\""},
      {"murmur", "неизвестный формат хеша \"murmur\""},
      {"", "неизвестный формат хеша \"\""},
      {"sha256 ", "неизвестный формат хеша \"sha256 \""},
      {"Хеш\"x", "неизвестный формат хеша \"Хеш\\\"x\""},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    auto hasher = newHasher(cases[i].name);
    EXPECT_ERROR(hasher, ErrorKind::Other, cases[i].message);
    // hashBytes has to pass on the error of newHasher unchanged, with the same text.
    EXPECT_ERROR(hashBytes(cases[i].name, "abc"), ErrorKind::Other, cases[i].message);
  }
}

TEST(Hash, PiecesGiveTheDigestOfTheWholeAndDigestMayBeReadEarly) {
  std::string data = test::patternData(200003);
  auto hasher = newHasher("sha256");
  ASSERT_OK(hasher);
  (*hasher)->update(data.data(), 1000);
  // Reading the digest must not finish the running state: the update that follows still has to
  // lead to the digest of the whole input.
  std::string early = (*hasher)->hexDigest();
  EXPECT_EQ(early, *hashBytes("sha256", data.substr(0, 1000)));
  (*hasher)->update(data.data() + 1000, data.size() - 1000);
  EXPECT_EQ((*hasher)->hexDigest(), *hashBytes("sha256", data));
}

TEST(Hash, FileDigestMatchesTheBytes) {
  test::TempDir dir;
  std::string data = test::patternData(300001);
  dir.write("файлы/мод.jar", data);
  // murmur2 is in the list because hashFile itself must then read the file twice; with one pass
  // the result would differ from hashBytes.
  for (const char* name : {"sha1", "sha256", "sha512", "md5", "murmur2"}) {
    auto fromFile = hashFile(name, dir.join("файлы/мод.jar"));
    ASSERT_OK(fromFile);
    EXPECT_EQ(*fromFile, *hashBytes(name, data)) << name;
  }
}

// Bytes of every value, whitespace among them every few bytes, so that
// blocks of four counted bytes straddle the whitespace and the 64 KiB reads.
std::string mixedBytes(size_t size) {
  std::string data(size, '\0');
  // 31 is odd, so 256 steps in a row reach every byte value. The i / 777 term shifts the sequence
  // now and then: at i = 777 the sum is 24088, which gives 24. Without it the data would repeat
  // every 256 bytes, and all full 64 KiB blocks would be identical.
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 31 + i / 777) & 0xFF);
  return data;
}

// The fingerprint as its definition reads, over the whole input at once.
uint32_t murmur2AtOnce(std::string_view input) {
  std::vector<uint8_t> d;
  for (unsigned char c : input) {
    // Tab, line feed, carriage return and space are dropped before the length is taken, so "a b"
    // counts as two bytes.
    if (c != 9 && c != 10 && c != 13 && c != 32) d.push_back(c);
  }
  const uint32_t m = 0x5bd1e995;
  // The count goes into the starting value, here with seed 1: five counted bytes give 1 ^ 5 = 4.
  // This is why a hasher fed in pieces cannot start mixing on its first pass.
  uint32_t h = 1 ^ static_cast<uint32_t>(d.size());
  size_t i = 0;
  for (; i + 4 <= d.size(); i += 4) {
    // Little-endian whatever the machine: "abcd" gives 0x64636261. The top byte is widened to
    // uint32_t first, because a value from 0x80 up shifted by 24 does not fit an int.
    uint32_t k = d[i] | (d[i + 1] << 8) | (d[i + 2] << 16) | (uint32_t{d[i + 3]} << 24);
    k *= m;
    k ^= k >> 24;
    k *= m;
    h *= m;
    h ^= k;
  }
  // One to three bytes may be left over; the cases fall through so that each is mixed in, and the
  // multiplication happens once. For "abcde" i stops at 4 and case 1 takes the e. With nothing
  // left no case applies.
  switch (d.size() - i) {
    case 3:
      h ^= d[i + 2] << 16;
      [[fallthrough]];
    case 2:
      h ^= d[i + 1] << 8;
      [[fallthrough]];
    case 1:
      h ^= d[i];
      h *= m;
  }
  // For input of whitespace alone h is 1 here: the first shift changes nothing, the product is
  // 0x5bd1e995, and the last line gives 0x5bd15e36, which is 1540447798 as in the table above.
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

TEST(Hash, Murmur2OfAFileWithWhitespaceAcrossReads) {
  // 70,001 bytes, 1,096 of them whitespace; the first 64 KiB read ends two
  // counted bytes into a block. Values from the Python implementation.
  const std::string data = mixedBytes(70001);
  test::TempDir dir;
  dir.write("моды/шейдеры.jar", data);
  auto murmur = hashFile("murmur2", dir.join("моды/шейдеры.jar"));
  ASSERT_OK(murmur);
  EXPECT_EQ(*murmur, "3696016014");
  // The second check ties murmur2AtOnce to the fixed value, so the next test can rely on it for
  // inputs that have none.
  EXPECT_EQ(*murmur, std::to_string(murmur2AtOnce(data)));
  // md5 pins the data itself: if mixedBytes changed, this would fail along with murmur2 and point
  // to the input, not to the fingerprint.
  auto md5 = hashFile("md5", dir.join("моды/шейдеры.jar"));
  ASSERT_OK(md5);
  EXPECT_EQ(*md5, "0d07fa7529db552277713ef9e44ecab9");
}

TEST(Hash, Murmur2FedInPiecesOfEverySizeTakesTheInputTwice) {
  // Five whitespace bytes and then one counted byte end the input, so the last pieces may hold
  // nothing that counts before x arrives.
  const std::string data = mixedBytes(4099) + " \t\r\n x";
  // Sizes below, at and above the four-byte block make the hasher carry one to three counted bytes
  // from one update to the next.
  for (size_t piece = 1; piece <= 9; ++piece) {
    SCOPED_TRACE(piece);
    auto hasher = newHasher("murmur2");
    ASSERT_OK(hasher);
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t at = 0; at < data.size(); at += piece)
        (*hasher)->update(data.data() + at, std::min(piece, data.size() - at));
      // The hasher must ask for more after the first full pass and stop asking after the second.
      // The caller has to repeat exactly the same bytes.
      EXPECT_EQ((*hasher)->wantsSecondPass(), pass == 0);
    }
    EXPECT_EQ((*hasher)->hexDigest(), std::to_string(murmur2AtOnce(data)));
  }
  // The other formats take their input once.
  auto sha = newHasher("sha1");
  ASSERT_OK(sha);
  EXPECT_FALSE((*sha)->wantsSecondPass());
}

TEST(Hash, FileErrors) {
  test::TempDir dir;
  auto missing = hashFile("sha256", dir.join("missing"));
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().message().find("missing"), std::string::npos)
      << missing.error().message();
  // The format is checked before the file is touched.
  auto badName = hashFile("crc32", dir.join("missing"));
  EXPECT_ERROR(badName, ErrorKind::Other, "неизвестный формат хеша \"crc32\"");
}

TEST(Hash, ExpectedDigestIgnoresCaseButNothingIsTrimmed) {
  const std::string computed = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_TRUE(digestMatches(computed, computed));
  EXPECT_TRUE(
      digestMatches(computed, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
  EXPECT_FALSE(digestMatches(computed, computed + " "));
  EXPECT_FALSE(digestMatches(computed, " " + computed));
  // 63 of the 64 characters: a matching beginning is not a match.
  EXPECT_FALSE(digestMatches(computed, computed.substr(0, 63)));
  EXPECT_FALSE(digestMatches(computed, ""));
}

}  // namespace
}  // namespace tv
