// The check of a signed launcher record, through the platform's verifier.
#include <gtest/gtest.h>

#include <array>

#include "app/self_update.h"
#include "support/status_matchers.h"
#include "support/test_signer.h"

namespace tv {
namespace {

const std::string kDigest = "98476731d0941a268234626154f4ab00ba9aef85f234c984a174b4266fe865f4";

// One signature is made for version 1.0.1, kDigest and size 35 and accepted once. The rejected
// records then each differ from that good one in a single respect, so a refusal can be traced to
// it.
TEST(ManifestSignature, CoversVersionDigestAndSize) {
  test::TestKey key, other;
  // Only the first key's public half is accepted here; a signature by the other key is well formed
  // but must be refused.
  const std::vector<SigningKey> keys = *parseSigningKeys(key.publicKey());
  auto record = [](std::string version, std::string digest, int64_t size, std::string signature) {
    return launcherManifest{version, "new.exe", digest, size, signature};
  };
  const std::string sig = key.releaseSignature("1.0.1", kDigest, 35);
  EXPECT_OK(checkManifestSignature(record("1.0.1", kDigest, 35, sig), keys));

  const std::string wrong =
      "launcher.json: подпись не подходит (запись изменена или подписана чужим ключом), обновление "
      "отклонено";
  struct Case {
    const char* name;
    launcherManifest manifest;
    std::string error;
  };
  // A missing signature, a mismatch and an unreadable form have separate messages. Replacing the
  // first character of the signature with 2 must give the form error, not the mismatch.
  const auto cases = std::to_array<Case>({
      {"unsigned", record("1.0.1", kDigest, 35, ""),
       "launcher.json: нет подписи, обновление отклонено"},
      {"another version", record("1.0.2", kDigest, 35, sig), wrong},
      {"another digest", record("1.0.1", std::string(64, 'a'), 35, sig), wrong},
      {"another size", record("1.0.1", kDigest, 36, sig), wrong},
      {"another key", record("1.0.1", kDigest, 35, other.releaseSignature("1.0.1", kDigest, 35)),
       wrong},
      {"another form", record("1.0.1", kDigest, 35, "2" + sig.substr(1)),
       "launcher.json: неверный формат подписи, обновление отклонено"},
  });
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_ERROR(checkManifestSignature(test.manifest, keys), ErrorKind::Other, test.error);
  }
}

}  // namespace
}  // namespace tv
