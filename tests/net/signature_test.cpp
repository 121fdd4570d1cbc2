// Keys, signatures and their written forms, through the platform's own
// verifier (OpenSSL natively, BCrypt under Wine).
#include "net/signature.h"

#include <gtest/gtest.h>

#include <array>

#include "net/base64.h"
#include "net/signed_documents.h"
#include "support/status_matchers.h"
#include "support/test_signer.h"

namespace tv {
namespace {

// Made once with torvelund-sign (keygen, then pack over these bytes): the
// tool's OpenSSL signature must pass every platform's verifier.
constexpr const char* kToolKey =
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAET+Vu3lo+2Fu1Ggsd7NW+"
    "eK2hMnmui7umkdnbbOk09ssWb7lWNo30PF8vfDX8coFEM7H7DbrAJ8DKU"
    "SzAMOwOzg==";
// These exact bytes are what was signed, so editing the text, even its line ends, invalidates
// kToolSignature.
constexpr const char* kToolPack = "name = \"Torvelund\"\nversion = \"1.0\"\n";
constexpr const char* kToolSignature =
    "torvelund-pack-signature 1\ntime 1798710731\n"
    "sig "
    "lADEdGHYwgKtQjKgNe4+uV5CSmDj8rtza43mQNEdEt5Mf3kNj3bJLokBcPgkxt5etT/eXQzPArIvlVp2jDq2iw==\n";
// A release signature is a single line: the "1:" prefix, then the base64 of the signature.
constexpr const char* kToolRelease =
    "1:Mv+KzXZAq6rZKZHTjUsFP8/PIO4AGrnHhTpnnNjf7VinDv6qno94P3gej3RSZgkFp6pqhdeuECmzzehUslICSg==";

// A refused setting is recorded as a test failure but does not stop the test. The empty list
// returned then makes later signedByAny checks come out false.
std::vector<SigningKey> keysOf(std::string_view setting) {
  Result<std::vector<SigningKey>> keys = parseSigningKeys(setting);
  EXPECT_OK(keys);
  return keys.ok() ? *keys : std::vector<SigningKey>();
}

TEST(Signature, TheToolsSignaturesVerify) {
  const std::vector<SigningKey> keys = keysOf(kToolKey);
  Result<PackSignature> sig = parsePackSignature(kToolSignature);
  ASSERT_OK(sig);
  EXPECT_EQ(sig->Time, 1798710731);
  EXPECT_TRUE(signedByAny(keys, packSignedMessage(kToolPack, sig->Time), sig->Signature));
  // The time is part of the signed message, so moving it by one second breaks the signature and
  // nobody can redate a pack without the key.
  EXPECT_FALSE(signedByAny(keys, packSignedMessage(kToolPack, sig->Time + 1), sig->Signature));

  Result<std::string> release = parseReleaseSignature(kToolRelease);
  ASSERT_OK(release);
  const char* digest = "98476731d0941a268234626154f4ab00ba9aef85f234c984a174b4266fe865f4";
  // The signed message is built from version, digest and size together. The same signature is
  // refused below once the size goes from 35 to 36.
  EXPECT_TRUE(signedByAny(keys, releaseSignedMessage("2.0", digest, 35), *release));
  EXPECT_TRUE(signedByAny(
      keys,
      releaseSignedMessage("2.0",
                           "98476731D0941A268234626154F4AB00BA9AEF85F234C984A174B4266FE865F4", 35),
      *release))
      << "the digest is signed in lower case, whatever case the record uses";
  EXPECT_FALSE(signedByAny(keys, releaseSignedMessage("2.0", digest, 36), *release));
}

TEST(Signature, OnlyTheKeysOwnSignatureOfTheExactMessage) {
  test::TestKey key, other;
  const std::vector<SigningKey> keys = keysOf(key.publicKey());
  const std::string message = "pack.toml bytes";
  const std::string sig = key.sign(message);

  EXPECT_TRUE(signedByAny(keys, message, sig));
  EXPECT_FALSE(signedByAny(keys, "pack.toml byteS", sig));
  EXPECT_FALSE(signedByAny(keys, message, other.sign(message)));
  // A signature is 64 raw bytes, two 32-byte numbers for P-256, so 63 bytes can never match.
  EXPECT_FALSE(signedByAny(keys, message, sig.substr(0, 63)));
  // The length is right here, but ECDSA requires both numbers to be at least 1, so zeros must be
  // refused.
  EXPECT_FALSE(signedByAny(keys, message, std::string(64, '\0')));
  std::string flipped = sig;
  // Byte 40 lies in the second number (bytes 32 to 63), so the first stays intact and one changed
  // bit must still be enough to fail.
  flipped[40] ^= 1;
  EXPECT_FALSE(signedByAny(keys, message, flipped));
  // With no keys there is nothing that could accept the signature, so the answer is false, not a
  // pass by default.
  EXPECT_FALSE(signedByAny({}, message, sig));

  // Two keys built in, while a new one takes over from the old: either signs.
  const std::vector<SigningKey> both = keysOf(other.publicKey() + "," + key.publicKey());
  ASSERT_EQ(both.size(), 2u);
  // The signer is second in this list, so a mismatch with the first key must not end the search.
  EXPECT_TRUE(signedByAny(both, message, sig));
  EXPECT_TRUE(signedByAny(both, message, other.sign(message)));
}

TEST(Signature, KeySettingIsReadStrictly) {
  test::TestKey key;
  const std::string good = key.publicKey();
  std::string otherCurve = *base64Decode(good);
  otherCurve[20] ^= 1;  // the curve's object identifier
  std::string compressed = *base64Decode(good);
  // Byte 26 follows the fixed header and gives the form of the point, 0x04 for uncompressed. 0x02
  // announces a compressed point, which is not accepted.
  compressed[26] = 0x02;
  struct Case {
    std::string setting;
    size_t keys;  // 0 with error set: refused
    const char* error;
  };
  // An empty setting is valid and gives no keys, but an empty part after a comma is refused as a
  // malformed key. Repeated keys are kept and count towards the limit of two. A key is 91 bytes,
  // or 124 base64 characters: cutting to 121 leaves a length that is not a multiple of four, hence
  // "не base64", while 120 decodes cleanly to 90 bytes and fails as a key.
  const auto cases = std::to_array<Case>({
      {"", 0, nullptr},
      {good, 1, nullptr},
      {good + "," + good, 2, nullptr},
      {good + "," + good + "," + good, 0, "ключ подписи: больше двух ключей"},
      {good + ",", 0, "ключ подписи: ожидается открытый ключ ECDSA P-256 (SubjectPublicKeyInfo)"},
      {" " + good, 0, "ключ подписи: не base64"},
      {good.substr(0, 121), 0, "ключ подписи: не base64"},
      {good.substr(0, 120), 0,
       "ключ подписи: ожидается открытый ключ ECDSA P-256 (SubjectPublicKeyInfo)"},
      {base64Encode(otherCurve), 0,
       "ключ подписи: ожидается открытый ключ ECDSA P-256 (SubjectPublicKeyInfo)"},
      {base64Encode(compressed), 0,
       "ключ подписи: ожидается открытый ключ ECDSA P-256 (SubjectPublicKeyInfo)"},
      {base64Encode("not a key at all"), 0,
       "ключ подписи: ожидается открытый ключ ECDSA P-256 (SubjectPublicKeyInfo)"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    Result<std::vector<SigningKey>> keys = parseSigningKeys(cases[i].setting);
    if (cases[i].error) {
      ASSERT_FALSE(keys.ok()) << "case " << i;
      EXPECT_EQ(keys.error().message(), cases[i].error) << "case " << i;
    } else {
      ASSERT_TRUE(keys.ok()) << "case " << i << ": " << keys.error().message();
      EXPECT_EQ(keys->size(), cases[i].keys) << "case " << i;
    }
  }
  // Writing the parsed key back must give the very text it was read from, so no part of the
  // encoding is lost.
  EXPECT_EQ(base64Encode(signingKeyDER(keysOf(good)[0])), good);
}

TEST(Signature, Base64OnlyInItsCanonicalForm) {
  // Lengths 0 to 6 go through every padding case twice, and the last string carries a zero byte
  // and a non-ASCII byte.
  const auto roundTrips = std::to_array<std::string>(
      {"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff", 2)});
  for (const std::string& bytes : roundTrips) {
    EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes) << base64Encode(bytes);
  }
  EXPECT_EQ(base64Encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(base64Encode("fo"), "Zm8=");
  // Each byte string may have one spelling only. Besides wrong lengths, misplaced padding,
  // whitespace and the URL alphabet's "-", this refuses unused bits that are not zero: "Zh=="
  // would decode to the same "f" as "Zg==", and "Zm9=" to the same "fo" as "Zm8=".
  for (const char* bad :
       {"Zm9", "Zm8", "Zm9=Zm9v", "Zm9=", "Zm===", "Zg=a", "Zh==", "Zm9v\n", "Zm 9v", "Zm-v"}) {
    EXPECT_FALSE(base64Decode(bad)) << bad;
  }
}

TEST(Signature, PackSignatureTextIsStrict) {
  test::TestKey key;
  const std::string good = key.packSignature("bytes", 1798710731);
  Result<PackSignature> parsed = parsePackSignature(good);
  ASSERT_OK(parsed);
  EXPECT_EQ(parsed->Time, 1798710731);
  // Formatting is the exact inverse of parsing, which works because the parser accepts a single
  // spelling.
  EXPECT_EQ(formatPackSignature(*parsed), good);

  // Runs from "sig " to the end, final newline included, so the cases below can put other headers
  // and times before a well-formed last line.
  const std::string sigLine = good.substr(good.find("sig "));
  struct Case {
    std::string text;
    const char* error;
  };
  // Errors follow the order of the text: header, time, signature, then leftovers. A carriage
  // return spoils the header, and a leading zero, a sign or a trailing blank spoils the time. The
  // good text is 136 bytes, so half of it ends 25 bytes into the sig line, and losing just the
  // final newline is refused too. The 63 encoded bytes are valid base64 of the wrong length.
  const auto cases = std::to_array<Case>({
      {"", "неверный формат: нет заголовка «torvelund-pack-signature 1»"},
      {"torvelund-pack-signature 2\ntime 1\n" + sigLine,
       "неверный формат: нет заголовка «torvelund-pack-signature 1»"},
      {"torvelund-pack-signature 1\r\ntime 1\n" + sigLine,
       "неверный формат: нет заголовка «torvelund-pack-signature 1»"},
      {"torvelund-pack-signature 1\ntime 01\n" + sigLine, "неверный формат: нет времени подписи"},
      {"torvelund-pack-signature 1\ntime -1\n" + sigLine, "неверный формат: нет времени подписи"},
      {"torvelund-pack-signature 1\ntime 1 \n" + sigLine, "неверный формат: нет времени подписи"},
      {"torvelund-pack-signature 1\n" + sigLine, "неверный формат: нет времени подписи"},
      {good.substr(0, good.size() - 1), "неверный формат: нет подписи или она не той длины"},
      {good.substr(0, good.size() / 2), "неверный формат: нет подписи или она не той длины"},
      {"torvelund-pack-signature 1\ntime 1\nsig " + base64Encode(std::string(63, 'x')) + "\n",
       "неверный формат: нет подписи или она не той длины"},
      {good + "\n", "неверный формат: лишние строки в конце"},
      {good + "time 2\n", "неверный формат: лишние строки в конце"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    Result<PackSignature> sig = parsePackSignature(cases[i].text);
    ASSERT_FALSE(sig.ok()) << "case " << i;
    EXPECT_EQ(sig.error().message(), cases[i].error) << "case " << i;
  }
  // The last text is the tool's good signature with one blank after the prefix. The others lack
  // the prefix or the payload, carry another prefix, or decode to just three bytes.
  for (const char* bad : {"", "1:", "2:AAAA",
                          "1:"
                          "Zm9v",
                          "1: "
                          "Mv+KzXZAq6rZKZHTjUsFP8/"
                          "PIO4AGrnHhTpnnNjf7VinDv6qno94P3gej3RSZgkFp6pqhdeuECmzzehUslICSg=="}) {
    SCOPED_TRACE(bad);
    EXPECT_ERROR(parseReleaseSignature(bad), ErrorKind::Other, "неверный формат подписи");
  }
}

TEST(Signature, SigningTimesReadAsUTC) {
  EXPECT_EQ(utcTimeText(0), "1970-01-01 00:00:00 UTC");
  // A leap day in a century year, which exists because 2000 is divisible by 400.
  EXPECT_EQ(utcTimeText(951782400), "2000-02-29 00:00:00 UTC");
  EXPECT_EQ(utcTimeText(1767174072), "2025-12-31 09:41:12 UTC");
  // This value is beyond a signed 32-bit integer, so the conversion has to stay in a wider type.
  EXPECT_EQ(utcTimeText(4102444799), "2099-12-31 23:59:59 UTC");
}

}  // namespace
}  // namespace tv
