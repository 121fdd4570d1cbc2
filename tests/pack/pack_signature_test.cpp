// The check of pack.toml.sig and the record of the last signed pack, on a
// real data folder, through the platform's verifier.
#include "pack/pack_signature.h"

#include <gtest/gtest.h>

#include <array>

#include "base/path.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "support/test_signer.h"

namespace tv {
namespace {

// Signs a small pack.toml with fresh test keys and checks that a signature is accepted only for
// the same bytes, the same time and a trusted key. It then covers the record file, which stores
// the signing time of the last installed pack and makes any older one fail. Checking and recording
// are separate steps: checkPackSignature reads the record, and only rememberPackSigned writes it.
const std::string kPack = "name = \"Torvelund\"\nversion = \"2.0\"\n";
constexpr int64_t kSignedAt = 1798710731;  // 2026-12-31 09:52:11 UTC

// A key, a temporary folder and the trust that ties them together. No record file exists at first,
// so the age of a pack plays no part until a test writes one.
struct Trusted {
  test::TestKey key;
  test::TempDir dir;
  PackTrust trust;
  Trusted() {
    trust.keys = *parseSigningKeys(key.publicKey());
    trust.signedFile = dir.join(kPackSignedFileName);
  }
};

TEST(PackSignature, OnlyTheExactBytesTheKeySigned) {
  Trusted t;
  test::TestKey other;
  const std::string sig = t.key.packSignature(kPack, kSignedAt);
  Result<int64_t> time = checkPackSignature(t.trust, kPack, sig);
  ASSERT_OK(time);
  EXPECT_EQ(*time, kSignedAt);

  std::string changed = kPack;
  // Index 20 is the "e" of "version"; flipping its lowest bit makes it "d", the smallest change
  // there can be.
  changed[20] ^= 1;
  const std::string wrong = "подпись pack.toml неверна";
  struct Case {
    const char* name;
    std::string pack, sig, error;
  };
  // The case with another time keeps everything before "time " and from the line break before
  // "sig" on, and puts in a time one second later. It fails as a wrong signature, so the time is
  // signed along with the pack.
  const auto cases = std::to_array<Case>({
      {"a byte changed after signing", changed, sig, wrong},
      {"a byte added", kPack + "\n", sig, wrong},
      {"another key", kPack, other.packSignature(kPack, kSignedAt), wrong},
      {"another time than signed", kPack,
       sig.substr(0, sig.find("time ")) + "time " + std::to_string(kSignedAt + 1) +
           sig.substr(sig.find("\nsig")),
       wrong},
      {"truncated", kPack, sig.substr(0, sig.size() - 10),
       "pack.toml.sig: неверный формат: нет подписи или она не той длины"},
      {"empty", kPack, "",
       "pack.toml.sig: неверный формат: нет заголовка «torvelund-pack-signature 1»"},
  });
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_ERROR(checkPackSignature(t.trust, test.pack, test.sig), ErrorKind::Other, test.error);
  }
}

TEST(PackSignature, TheSecondOfTwoKeysSigns) {
  Trusted t;
  test::TestKey next;
  // Two public keys joined by a comma; a signature by either is enough, whichever comes first.
  t.trust.keys = *parseSigningKeys(t.key.publicKey() + "," + next.publicKey());
  EXPECT_OK(checkPackSignature(t.trust, kPack, next.packSignature(kPack, kSignedAt)));
  EXPECT_OK(checkPackSignature(t.trust, kPack, t.key.packSignature(kPack, kSignedAt)));
}

TEST(PackSignature, AnOlderSignedPackAfterANewerOneIsRefused) {
  Trusted t;
  EXPECT_EQ(lastPackSigned(t.trust.signedFile), std::nullopt);
  rememberPackSigned(t.trust, kSignedAt);
  EXPECT_EQ(t.dir.read(kPackSignedFileName), std::to_string(kSignedAt) + "\n");

  // The signature itself is valid. Only its time, 86400 seconds before the recorded one, makes it
  // fail, so the two dates in the message are one day apart.
  EXPECT_ERROR(checkPackSignature(t.trust, kPack, t.key.packSignature(kPack, kSignedAt - 86400)),
               ErrorKind::Other,
               "сборка на сайте старее установленной (подписана 2026-12-30 09:52:11 UTC, "
               "установленная — 2026-12-31 "
               "09:52:11 UTC)");
  // The installed pack itself stays acceptable.
  EXPECT_OK(checkPackSignature(t.trust, kPack, t.key.packSignature(kPack, kSignedAt)));
  EXPECT_OK(checkPackSignature(t.trust, kPack, t.key.packSignature(kPack, kSignedAt + 1)));

  // The record only moves forward; nothing to record leaves it.
  rememberPackSigned(t.trust, kSignedAt - 5);
  rememberPackSigned(t.trust, std::nullopt);
  // Still the first time, although a pack signed one second later passed the check above: a check
  // alone does not move the record.
  EXPECT_EQ(lastPackSigned(t.trust.signedFile), kSignedAt);
  rememberPackSigned(t.trust, kSignedAt + 5);
  EXPECT_EQ(lastPackSigned(t.trust.signedFile), kSignedAt + 5);
}

TEST(PackSignature, WithoutKeysNothingIsFetchedOrChecked) {
  // Nothing listens on the discard port: a fetch would fail.
  Result<std::optional<int64_t>> unsigned_ = verifyPackSignature(
      Context::background(), PackTrust{}, "http://127.0.0.1:9/pack/pack.toml", kPack);
  ASSERT_OK(unsigned_);
  // Success with no time inside, which is different from an error; rememberPackSigned accepts this
  // empty value and records nothing.
  EXPECT_EQ(*unsigned_, std::nullopt);
}

TEST(PackSignature, AnUnreadableRecordCountsAsNone) {
  test::TempDir dir;
  const std::string file = dir.join(kPackSignedFileName);
  // A record is digits and one line break. These texts break that with nothing at all, a missing
  // or doubled line break, a sign, a space, or too many digits.
  for (const char* text : {"", "\n", "12", "12\n\n", "-5\n", "1 2\n", "9999999999999999999\n"}) {
    dir.write(kPackSignedFileName, text);
    EXPECT_EQ(lastPackSigned(file), std::nullopt) << text;
  }
  // 18 digits and the line break make 19 bytes, the most that is accepted.
  dir.write(kPackSignedFileName, "999999999999999999\n");  // at the cap
  EXPECT_EQ(lastPackSigned(file), int64_t{999999999999999999});
  // One byte over it is no record, and the next pack installed writes one.
  dir.write(kPackSignedFileName, "0999999999999999999\n");
  // The leading zero leaves the number the same but makes 20 bytes, so it is the length that rules
  // the record out.
  EXPECT_EQ(lastPackSigned(file), std::nullopt);
  rememberPackSigned(PackTrust{.signedFile = file}, 1767139200);
  EXPECT_EQ(dir.read(kPackSignedFileName), "1767139200\n");
}

}  // namespace
}  // namespace tv
