// SyncPack with the pack.toml that the last run kept, against a real local
// site that answers as a static web server: an up-to-date start is one
// conditional request, and what is installed never depends on the kept copy.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "base/file.h"
#include "base/path.h"
#include "net/kept_documents.h"
#include "net/url.h"
#include "pack/state.h"
#include "pack/sync.h"
#include "pack_site.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "support/test_signer.h"

namespace tv {
namespace {

using test::PackSite;
using test::TestSite;

constexpr int64_t kMonday = 1798329600;  // 2026-12-27 00:00:00 UTC

class KeptPack : public ::testing::Test {
 protected:
  KeptPack() {
    pack.asDocuments = true;
    options.retryStep = std::chrono::milliseconds(1);
    options.onChecked = [this](const PackCheck& check) { checks.push_back(check); };
  }

  Result<PackResult> sync(const std::string& url) {
    checks.clear();
    return SyncPack(Context::background(), url, gameDir, nullptr, options);
  }
  // How often each document was asked for since the last call.
  struct Asked {
    int pack, index, sig;
  };
  Asked asked() {
    Asked now{site.hits("/pack/pack.toml") - seen.pack, site.hits("/pack/index.toml") - seen.index,
              site.hits("/pack/pack.toml.sig") - seen.sig};
    seen = {site.hits("/pack/pack.toml"), site.hits("/pack/index.toml"),
            site.hits("/pack/pack.toml.sig")};
    return now;
  }
  std::string keptFile() const { return joinPath(gameDir, kKeptPackFileName); }
  std::string ifNoneMatch() const { return site.lastHeader("/pack/pack.toml", "If-None-Match"); }

  TestSite site;
  PackSite pack{site};
  test::TempDir dir;
  const std::string gameDir = dir.join("Игрок/minecraft");
  SyncOptions options;
  std::vector<PackCheck> checks;
  Asked seen{0, 0, 0};
};

TEST_F(KeptPack, AnUpToDateStartIsOneConditionalRequest) {
  pack.plain("config/a.toml", "a = 1\n");
  pack.plain("mods/a.jar", "A-JAR");
  const std::string url = pack.publish("1.0");
  ASSERT_OK(sync(url));
  Asked first = asked();
  EXPECT_EQ(first.pack, 1);
  EXPECT_EQ(first.index, 1);
  EXPECT_EQ(ifNoneMatch(), "");
  EXPECT_EQ(site.lastHeader("/pack/mods/a.jar", "Accept-Encoding"), "")
      << "a pack file is downloaded byte-exact";
  const std::string state = dir.read("Игрок/minecraft/" + std::string(kStateFileName));

  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    Result<PackResult> again = sync(url);
    ASSERT_OK(again);
    EXPECT_TRUE(again->UpToDate);
    EXPECT_EQ(again->Version, "1.0");
    EXPECT_EQ(again->Versions.at("neoforge"), "21.1.77");
    Asked now = asked();
    EXPECT_EQ(now.pack, 1);
    EXPECT_EQ(now.index, 0) << "the quick test needs no index.toml";
    EXPECT_EQ(ifNoneMatch(), TestSite::etagOf(pack.packToml()));
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_TRUE(checks[0].packNotModified);
    EXPECT_EQ(dir.read("Игрок/minecraft/" + std::string(kStateFileName)), state);
  }

  // A changed pack answers 200 and brings index.toml and the new file.
  pack.plain("config/b.toml", "b = 2\n");
  pack.publish("1.1");
  Result<PackResult> changed = sync(url);
  ASSERT_OK(changed);
  EXPECT_FALSE(changed->UpToDate);
  EXPECT_EQ(changed->Version, "1.1");
  EXPECT_EQ(changed->Downloaded, 1);
  Asked now = asked();
  EXPECT_EQ(now.pack, 1);
  EXPECT_EQ(now.index, 1);
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_FALSE(checks[0].packNotModified);
  EXPECT_EQ(KeptDocuments(keptFile()).find(url)->bytes, pack.packToml());
}

TEST_F(KeptPack, AStartThatIsNotUpToDateStillTakesTheKeptPackAndFetchesTheIndex) {
  pack.plain("config/a.toml", "a = 1\n");
  const std::string url = pack.publish("1.0");
  ASSERT_OK(sync(url));
  asked();
  // The player deletes the file: the quick test fails on the kept pack.toml.
  ASSERT_OK(removePath(joinPath(gameDir, "config/a.toml")));
  Result<PackResult> again = sync(url);
  ASSERT_OK(again);
  EXPECT_EQ(again->Downloaded, 1);
  Asked now = asked();
  EXPECT_EQ(now.pack, 1);
  EXPECT_EQ(now.index, 1);
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_TRUE(checks[0].packNotModified);
}

TEST_F(KeptPack, AMissingOrDamagedKeptFileWorksLikeNone) {
  pack.plain("config/a.toml", "a = 1\n");
  const std::string url = pack.publish("1.0");
  ASSERT_OK(sync(url));
  const std::string good = *readFile(keptFile());

  struct Case {
    const char* name;
    std::function<void()> spoil;
    int asks = 1;  // for pack.toml
  };
  const std::string file = keptFile();
  const auto cases = std::to_array<Case>({
      {"missing", [&] { ASSERT_OK(removePath(file)); }},
      {"not JSON", [&] { ASSERT_OK(writeFile(file, "garbage")); }},
      {"cut short", [&] { ASSERT_OK(writeFile(file, good.substr(0, good.size() / 3))); }},
      {"a folder in its place",
       [&] {
         ASSERT_OK(removePath(file));
         ASSERT_OK(createDirs(file));
       }},
      {"bytes that differ from their digest",
       [&] {
         std::string text = good;
         const size_t body = text.find("\"body\": \"") + 9;
         text[body + 4] = text[body + 4] == 'A' ? 'B' : 'A';
         ASSERT_OK(writeFile(file, text));
       }},
      {"larger than its cap",
       [&] {
         // Blanks after the JSON keep it valid at any size.
         const auto size = static_cast<size_t>(kKeptDocumentsFileCap) + 1;
         ASSERT_OK(writeFile(file, good + std::string(size - good.size(), ' ')));
       }},
      {"a kept copy, whole, that does not decode",
       [&] {
         std::map<std::string, KeptDocument> kept = decodeKeptDocuments(good);
         kept.at(url).bytes = "version = [broken";
         ASSERT_OK(writeFile(file, encodeKeptDocuments(kept)));
       },
       2},
  });
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    test.spoil();
    asked();
    Result<PackResult> result = sync(url);
    ASSERT_OK(result);
    EXPECT_TRUE(result->UpToDate);
    EXPECT_EQ(result->Version, "1.0");
    EXPECT_EQ(asked().pack, test.asks);
    EXPECT_EQ(ifNoneMatch(), "") << "nothing usable kept: asked in full";
    if (pathExists(file) && !statPath(file)->isDir) {
      EXPECT_EQ(KeptDocuments(file).find(url)->bytes, pack.packToml()) << "kept again, whole";
      EXPECT_LT(statPath(file)->size, kKeptDocumentsFileCap);
    }
    (void)removePath(file);
  }
}

TEST_F(KeptPack, TheKeptFileIsNoPackTarget) {
  for (const std::string& target :
       {std::string(kKeptPackFileName), std::string(kKeptPackFileName) + ".tmp",
        std::string("./.TORVELUND-KEPT.JSON")}) {
    SCOPED_TRACE(target);
    EXPECT_ERROR(targetPath(gameDir, target), ErrorKind::Other,
                 "плохой путь в сборке: " + quote(normalTarget(target)));
  }
}

class KeptSignedPack : public KeptPack {
 protected:
  KeptSignedPack() {
    options.trust.keys = *parseSigningKeys(key.publicKey());
    options.trust.signedFile = dir.join(kPackSignedFileName);
  }
  std::string publishSigned(const std::string& version, int64_t signedAt) {
    pack.plain("config/a.txt", "content " + version);
    const std::string url = pack.publish(version);
    site.serve("/pack/pack.toml.sig", key.packSignature(pack.packToml(), signedAt));
    return url;
  }
  test::TestKey key;
};

TEST_F(KeptSignedPack, AnUpToDateStartIsOneRequestAndTheKeptPairIsCheckedAgain) {
  const std::string url = publishSigned("1.0", kMonday);
  ASSERT_OK(sync(url));
  Asked first = asked();
  EXPECT_EQ(first.sig, 1);

  Result<PackResult> again = sync(url);
  ASSERT_OK(again);
  EXPECT_TRUE(again->UpToDate);
  Asked now = asked();
  EXPECT_EQ(now.pack, 1);
  EXPECT_EQ(now.sig, 0) << "the kept signature is checked again locally";
  EXPECT_EQ(now.index, 0);
  EXPECT_EQ(lastPackSigned(options.trust.signedFile), kMonday);

  // Someone changes the kept pack.toml and fixes up its digest: the kept pair
  // no longer checks, so it is never taken, and the full answer decides.
  std::map<std::string, KeptDocument> kept = decodeKeptDocuments(*readFile(keptFile()));
  std::string& bytes = kept.at(url).bytes;
  bytes.replace(bytes.find("1.0"), 3, "6.6");
  ASSERT_OK(writeFile(keptFile(), encodeKeptDocuments(kept)));
  Result<PackResult> tampered = sync(url);
  ASSERT_OK(tampered);
  EXPECT_EQ(tampered->Version, "1.0");
  EXPECT_TRUE(tampered->UpToDate);
  now = asked();
  EXPECT_EQ(now.pack, 2) << "a 304 for the spoilt copy, then the full answer";
  EXPECT_EQ(now.sig, 1);
  EXPECT_EQ(ifNoneMatch(), "");
  EXPECT_EQ(KeptDocuments(keptFile()).find(url)->bytes, pack.packToml());

  // A kept pair older than the pack installed since (the site rolled back
  // to it) is refused by the replay rule, as the site's own answer is.
  const std::string oldPack = pack.packToml();
  const std::string oldSig = key.packSignature(oldPack, kMonday);
  publishSigned("2.0", kMonday + 86400);
  ASSERT_OK(sync(url));
  kept = decodeKeptDocuments(*readFile(keptFile()));
  kept.at(url).bytes = oldPack;
  kept.at(url).etag = TestSite::etagOf(oldPack);
  kept.at(resolveURL(url, "pack.toml.sig")).bytes = oldSig;
  ASSERT_OK(writeFile(keptFile(), encodeKeptDocuments(kept)));
  site.serveDocument("/pack/pack.toml", oldPack, {.etag = TestSite::etagOf(oldPack)});
  site.serve("/pack/pack.toml.sig", oldSig);
  Result<PackResult> replayed = sync(url);
  ASSERT_FALSE(replayed.ok());
  EXPECT_TRUE(startsWith(replayed.error().message(), "сборка на сайте старее установленной"))
      << replayed.error().message();
  EXPECT_EQ(dir.read("Игрок/minecraft/config/a.txt"), "content 2.0");
}

}  // namespace
}  // namespace tv
