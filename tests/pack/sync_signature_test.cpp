// SyncPack of a build with a key, against a real local site: pack.toml is
// followed only when its pack.toml.sig checks, before anything is decoded
// or touched, and an older signed pack never replaces a newer one.
#include <gtest/gtest.h>

#include <array>

#include "base/file.h"
#include "base/path.h"
#include "pack/sync.h"
#include "pack_site.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "support/test_signer.h"

namespace tv {
namespace {

// Signing times in these tests are this value or one day either side of it. The refusal text for
// the older pack spells out both dates, so changing this constant means changing that text too.
constexpr int64_t kMonday = 1798329600;  // 2026-12-27 00:00:00 UTC
constexpr int64_t kDay = 86400;

// Members are public because the table's lambdas reach them through a plain SignedSync reference.
// Their order matters: pack is built on site, and gameDir is derived from dir, so each must come
// after what it uses.
class SignedSync : public ::testing::Test {
 public:
  SignedSync() {
    options.retryStep = std::chrono::milliseconds(1);
    options.trust.keys = *parseSigningKeys(key.publicKey());
    // The remembered time sits beside the game folder, not inside it, so a test can check each for
    // absence on its own.
    options.trust.signedFile = dir.join(kPackSignedFileName);
  }

  // Publishes a one-file pack and signs it; the pack's address.
  std::string publish(const std::string& version, const std::string& content, int64_t signedAt) {
    pack.plain("config/a.txt", content);
    const std::string url = pack.publish(version);
    // The signature covers the text from pack.packToml(), so it is made after publish() has set
    // this version. Serving it again also replaces whatever an earlier case left at this address.
    site.serve("/pack/pack.toml.sig", key.packSignature(pack.packToml(), signedAt));
    return url;
  }
  Result<PackResult> sync(const std::string& url) {
    return SyncPack(Context::background(), url, gameDir, nullptr, options);
  }
  std::string game(std::string_view rel) const { return dir.read("minecraft/" + std::string(rel)); }

  test::TestSite site;
  test::PackSite pack{site};
  test::TestKey key;
  test::TempDir dir;
  // Only a path: the fixture does not create the folder, which lets a test tell whether sync()
  // did.
  const std::string gameDir = dir.join("minecraft");
  SyncOptions options;
};

TEST_F(SignedSync, SignedPackInstallsAndItsTimeIsRemembered) {
  const std::string url = publish("1.0", "first", kMonday);
  Result<PackResult> first = sync(url);
  ASSERT_OK(first);
  EXPECT_EQ(game("config/a.txt"), "first");
  EXPECT_EQ(lastPackSigned(options.trust.signedFile), kMonday);

  // The same pack signed again later: nothing to download, the later time kept.
  site.serve("/pack/pack.toml.sig", key.packSignature(pack.packToml(), kMonday + kDay));
  // Only the signature differs from the first run, so the later time has to be stored even when no
  // file changes.
  Result<PackResult> again = sync(url);
  ASSERT_OK(again);
  EXPECT_TRUE(again->UpToDate);
  EXPECT_EQ(lastPackSigned(options.trust.signedFile), kMonday + kDay);
}

TEST_F(SignedSync, BadSignaturesChangeNothingInTheGameFolder) {
  const std::string url = publish("1.0", "first", kMonday);
  ASSERT_OK(sync(url));
  const std::string state = game(kStateFileName);

  test::TestKey other;
  struct Case {
    const char* name;
    // A plain function pointer takes lambdas without captures only, so the fixture and the second
    // key are passed in as arguments.
    void (*serve)(SignedSync&, test::TestKey&);
    std::string error;  // the message's start
  };
  const std::string wrong = "подпись pack.toml неверна";
  const auto cases = std::to_array<Case>({
      {"pack.toml changed by one byte after signing",
       [](SignedSync& s, test::TestKey&) {
         std::string changed = s.pack.packToml();
         // Turns version 2.0 into 3.0 while the served signature still covers the old text. The
         // search string must match the version published in the loop below, or find() returns
         // npos and the index is out of range.
         changed[changed.find("2.0")] = '3';
         s.site.serve("/pack/pack.toml", changed);
       },
       wrong},
      {"signed by another key",
       [](SignedSync& s, test::TestKey& other) {
         s.site.serve("/pack/pack.toml.sig",
                      other.packSignature(s.pack.packToml(), kMonday + kDay));
       },
       wrong},
      {"no pack.toml.sig",
       [](SignedSync& s, test::TestKey&) { s.site.remove("/pack/pack.toml.sig"); },
       "не удалось получить подпись сборки: " + std::string()},
      {"a truncated pack.toml.sig",
       [](SignedSync& s, test::TestKey&) {
         const std::string sig = s.key.packSignature(s.pack.packToml(), kMonday + kDay);
         s.site.serve("/pack/pack.toml.sig", sig.substr(0, sig.size() / 2));
       },
       "pack.toml.sig: неверный формат: "},
      {"an older signed pack after a newer one",
       [](SignedSync& s, test::TestKey&) {
         // The signature itself is valid here; only its time, one day before the remembered
         // kMonday, gets the pack refused.
         s.site.serve("/pack/pack.toml.sig",
                      s.key.packSignature(s.pack.packToml(), kMonday - kDay));
       },
       "сборка на сайте старее установленной (подписана 2026-12-26 00:00:00 UTC, установленная — "
       "2026-12-27 "
       "00:00:00 UTC)"},
  });
  // The cases share one installed folder, so each also relies on the earlier ones having left it
  // untouched.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The next pack changes the file; its signature is spoilt the case's way.
    publish("2.0", "second", kMonday + kDay);
    // Runs after publish(), which would otherwise overwrite the spoilt file with a good one.
    test.serve(*this, other);
    Result<PackResult> refused = sync(url);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(startsWith(refused.error().message(), test.error)) << refused.error().message();
    EXPECT_EQ(game("config/a.txt"), "first");
    EXPECT_EQ(game(kStateFileName), state);
    // Stays at kMonday even where the refused signature carries a time one day later.
    EXPECT_EQ(lastPackSigned(options.trust.signedFile), kMonday);
    // Hits add up over the whole test: the single one comes from the first install, so no refused
    // case has added another.
    EXPECT_EQ(site.hits("/pack/index.toml"), 1) << "nothing past pack.toml is fetched";
  }
}

TEST_F(SignedSync, NothingIsCreatedForARefusedFirstPack) {
  const std::string url = publish("1.0", "first", kMonday);
  site.remove("/pack/pack.toml.sig");
  Result<PackResult> refused = sync(url);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(startsWith(refused.error().message(), "не удалось получить подпись сборки: "))
      << refused.error().message();
  EXPECT_FALSE(pathExists(gameDir));
  EXPECT_FALSE(pathExists(options.trust.signedFile));
}

TEST_F(SignedSync, ABuildWithoutKeyNeverAsksForASignature) {
  const std::string url = publish("1.0", "first", kMonday);
  site.serve("/pack/pack.toml.sig", "not a signature");
  // Clears the signed-file path along with the keys, which is why the last check builds that path
  // from dir.
  options.trust = PackTrust{};
  Result<PackResult> result = sync(url);
  ASSERT_OK(result);
  EXPECT_EQ(game("config/a.txt"), "first");
  EXPECT_EQ(site.hits("/pack/pack.toml.sig"), 0);
  EXPECT_FALSE(pathExists(dir.join(kPackSignedFileName)));
}

}  // namespace
}  // namespace tv
