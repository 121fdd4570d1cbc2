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

// Runs SyncPack repeatedly into one game folder and judges each run by the site's hit counts, the
// last If-None-Match header, the result and what onChecked reported. KeptPack holds the site, the
// pack builder, the options and the counters; KeptSignedPack adds a key and trust settings, so
// that the signature takes part too. A typical test publishes, syncs once so that a kept copy
// exists, calls asked() to start the counts afresh, changes something, then syncs again and
// compares.
constexpr int64_t kMonday = 1798329600;  // 2026-12-27 00:00:00 UTC

class KeptPack : public ::testing::Test {
 protected:
  KeptPack() {
    pack_.asDocuments = true;
    options_.retryStep = std::chrono::milliseconds(1);
    // The callback captures this and appends to checks_, so it must not be used after the fixture
    // is gone.
    options_.onChecked = [this](const PackCheck& check) { checks_.push_back(check); };
  }

  // Empties checks_ first, so a test that expects exactly one check is counting those of the last
  // run alone.
  Result<PackResult> sync(const std::string& url) {
    checks_.clear();
    return SyncPack(Context::background(), url, gameDir_, nullptr, options_);
  }
  // How often each document was asked for since the last call.
  struct Asked {
    int pack, index, sig;
  };
  // Subtracts the totals stored in seen_ from the site's current ones, then moves seen_ up to
  // them. With one hit before the previous call and two now, it returns 2 - 1 = 1. Reading it
  // therefore resets it: a test keeps the result in a local when it needs more than one number,
  // and calls it bare just to start a new count.
  Asked asked() {
    Asked now{site_.hits("/pack/pack.toml") - seen_.pack,
              site_.hits("/pack/index.toml") - seen_.index,
              site_.hits("/pack/pack.toml.sig") - seen_.sig};
    seen_ = {site_.hits("/pack/pack.toml"), site_.hits("/pack/index.toml"),
             site_.hits("/pack/pack.toml.sig")};
    return now;
  }
  std::string keptFile() const { return joinPath(gameDir_, kKeptPackFileName); }
  // Shows the latest request only. After a run that asked for pack.toml twice, this is the second
  // request, not the conditional one before it.
  std::string ifNoneMatch() const { return site_.lastHeader("/pack/pack.toml", "If-None-Match"); }

  TestSite site_;
  // Built from site_, so it has to be declared after it; gameDir_ depends on dir_ in the same way.
  PackSite pack_{site_};
  test::TempDir dir_;
  const std::string gameDir_ = dir_.join("Игрок/minecraft");
  SyncOptions options_;
  std::vector<PackCheck> checks_;
  Asked seen_{0, 0, 0};
};

TEST_F(KeptPack, AnUpToDateStartIsOneConditionalRequest) {
  pack_.plain("config/a.toml", "a = 1\n");
  pack_.plain("mods/a.jar", "A-JAR");
  const std::string url = pack_.publish("1.0");
  ASSERT_OK(sync(url));
  Asked first = asked();
  EXPECT_EQ(first.pack, 1);
  EXPECT_EQ(first.index, 1);
  EXPECT_EQ(ifNoneMatch(), "");
  EXPECT_EQ(site_.lastHeader("/pack/mods/a.jar", "Accept-Encoding"), "")
      << "a pack file is downloaded byte-exact";
  // The whole text of the state file, to show below that an up-to-date run leaves it byte for byte
  // as it was.
  const std::string state = dir_.read("Игрок/minecraft/" + std::string(kStateFileName));

  // The second round shows that a run answered with "not modified" leaves the kept copy fit for
  // the next start.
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
    // The tag sent is that of the pack.toml now published, so the request can only have been built
    // from the kept document.
    EXPECT_EQ(ifNoneMatch(), TestSite::etagOf(pack_.packToml()));
    ASSERT_EQ(checks_.size(), 1u);
    EXPECT_TRUE(checks_[0].packNotModified);
    EXPECT_EQ(dir_.read("Игрок/minecraft/" + std::string(kStateFileName)), state);
  }

  // A changed pack answers 200 and brings index.toml and the new file.
  pack_.plain("config/b.toml", "b = 2\n");
  pack_.publish("1.1");
  Result<PackResult> changed = sync(url);
  ASSERT_OK(changed);
  EXPECT_FALSE(changed->UpToDate);
  EXPECT_EQ(changed->Version, "1.1");
  // Only config/b.toml is new; the two files of version 1.0 are already in place and are not
  // fetched again.
  EXPECT_EQ(changed->Downloaded, 1);
  Asked now = asked();
  EXPECT_EQ(now.pack, 1);
  EXPECT_EQ(now.index, 1);
  ASSERT_EQ(checks_.size(), 1u);
  EXPECT_FALSE(checks_[0].packNotModified);
  // The kept copy has to follow the new answer, or the next start would ask with the tag of
  // version 1.0.
  EXPECT_EQ(KeptDocuments(keptFile()).find(url)->bytes, pack_.packToml());
}

TEST_F(KeptPack, AStartThatIsNotUpToDateStillTakesTheKeptPackAndFetchesTheIndex) {
  pack_.plain("config/a.toml", "a = 1\n");
  const std::string url = pack_.publish("1.0");
  ASSERT_OK(sync(url));
  // Called only to move the counters past the first install.
  asked();
  // The player deletes the file: the quick test fails on the kept pack.toml.
  ASSERT_OK(removePath(joinPath(gameDir_, "config/a.toml")));
  Result<PackResult> again = sync(url);
  ASSERT_OK(again);
  EXPECT_EQ(again->Downloaded, 1);
  Asked now = asked();
  EXPECT_EQ(now.pack, 1);
  EXPECT_EQ(now.index, 1);
  ASSERT_EQ(checks_.size(), 1u);
  // The site still answers that the pack has not changed, so the index is fetched because of the
  // deleted file, not because of a new pack.toml.
  EXPECT_TRUE(checks_[0].packNotModified);
}

TEST_F(KeptPack, AMissingOrDamagedKeptFileWorksLikeNone) {
  pack_.plain("config/a.toml", "a = 1\n");
  const std::string url = pack_.publish("1.0");
  ASSERT_OK(sync(url));
  // Read once, before anything is spoilt: the cases build their damage from this text and not from
  // what an earlier case left behind.
  const std::string good = *readFile(keptFile());

  struct Case {
    const char* name;
    std::function<void()> spoil;
    int asks = 1;  // for pack.toml
  };
  const std::string file = keptFile();
  // The lambdas hold file, good and url by reference, so these must outlive the table.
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
         // The marker is 9 characters long, so body is the index of the first character of the
         // value.
         const size_t body = text.find("\"body\": \"") + 9;
         // Swaps one character for another, A for B or anything else for A, so the text always
         // changes while its length and the JSON around it stay intact.
         text[body + 4] = text[body + 4] == 'A' ? 'B' : 'A';
         ASSERT_OK(writeFile(file, text));
       }},
      {"larger than its cap",
       [&] {
         // Blanks after the JSON keep it valid at any size.
         const auto size = static_cast<size_t>(kKeptDocumentsFileCap) + 1;
         // Pads to exactly one byte over the cap. The subtraction relies on the good file being
         // shorter than that.
         ASSERT_OK(writeFile(file, good + std::string(size - good.size(), ' ')));
       }},
      {"a kept copy, whole, that does not decode",
       [&] {
         // Going through decode and encode gives the broken text a matching digest, and the etag
         // is left alone. The site therefore answers the conditional request with 304, the copy
         // turns out to be unusable, and a second, full request follows: hence 2 asks.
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
    // Where a folder took the file's place there may still be no file to read, so the kept copy is
    // looked at only when there is one.
    if (pathExists(file) && !statPath(file)->isDir) {
      EXPECT_EQ(KeptDocuments(file).find(url)->bytes, pack_.packToml()) << "kept again, whole";
      EXPECT_LT(statPath(file)->size, kKeptDocumentsFileCap);
    }
    (void)removePath(file);
  }
}

TEST_F(KeptPack, TheKeptFileIsNoPackTarget) {
  // The file itself, its temporary name, and a spelling that differs in case and has a leading
  // "./". The last shows that the name is compared by identity and not letter by letter.
  for (const std::string& target :
       {std::string(kKeptPackFileName), std::string(kKeptPackFileName) + ".tmp",
        std::string("./.TORVELUND-KEPT.JSON")}) {
    SCOPED_TRACE(target);
    EXPECT_ERROR(targetPath(gameDir_, target), ErrorKind::Other,
                 "плохой путь в сборке: " + quote(normalTarget(target)));
  }
}

class KeptSignedPack : public KeptPack {
 protected:
  KeptSignedPack() {
    // The base constructor has already filled options_, and key_ is initialised before this body
    // runs, so both can be used here.
    options_.trust.keys = *parseSigningKeys(key_.publicKey());
    options_.trust.signedFile = dir_.join(kPackSignedFileName);
  }
  std::string publishSigned(const std::string& version, int64_t signedAt) {
    pack_.plain("config/a.txt", "content " + version);
    const std::string url = pack_.publish(version);
    // The signature covers the exact bytes of pack.toml, so it can be made only after publish()
    // has settled them.
    site_.serve("/pack/pack.toml.sig", key_.packSignature(pack_.packToml(), signedAt));
    return url;
  }
  test::TestKey key_;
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
  // The time recorded is the one from the signature, still in place after a run that fetched no
  // signature.
  EXPECT_EQ(lastPackSigned(options_.trust.signedFile), kMonday);

  // Someone changes the kept pack.toml and fixes up its digest: the kept pair
  // no longer checks, so it is never taken, and the full answer decides.
  std::map<std::string, KeptDocument> kept = decodeKeptDocuments(*readFile(keptFile()));
  std::string& bytes = kept.at(url).bytes;
  // The etag stays that of the real pack, so the site still answers 304. If the altered copy were
  // believed, the version reported below would be 6.6.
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
  EXPECT_EQ(KeptDocuments(keptFile()).find(url)->bytes, pack_.packToml());

  // A kept pair older than the pack installed since (the site rolled back
  // to it) is refused by the replay rule, as the site's own answer is.
  const std::string oldPack = pack_.packToml();
  // Made before version 2.0 is published, while oldPack is still the current pack; the key and the
  // time are the same as for the first install.
  const std::string oldSig = key_.packSignature(oldPack, kMonday);
  publishSigned("2.0", kMonday + 86400);
  ASSERT_OK(sync(url));
  kept = decodeKeptDocuments(*readFile(keptFile()));
  // Bytes, etag and signature are all put back together, so the kept pair is consistent in itself
  // and validly signed. Only its age, one day (86400 seconds) before the installed pack, can make
  // it fail.
  kept.at(url).bytes = oldPack;
  kept.at(url).etag = TestSite::etagOf(oldPack);
  kept.at(resolveURL(url, "pack.toml.sig")).bytes = oldSig;
  ASSERT_OK(writeFile(keptFile(), encodeKeptDocuments(kept)));
  // Served with the same etag as the kept copy, so the conditional request matches and the kept
  // pair is what gets judged.
  site_.serveDocument("/pack/pack.toml", oldPack, {.etag = TestSite::etagOf(oldPack)});
  site_.serve("/pack/pack.toml.sig", oldSig);
  Result<PackResult> replayed = sync(url);
  ASSERT_FALSE(replayed.ok());
  EXPECT_TRUE(startsWith(replayed.error().message(), "сборка на сайте старее установленной"))
      << replayed.error().message();
  // The refusal leaves the installed files of version 2.0 untouched.
  EXPECT_EQ(dir_.read("Игрок/minecraft/config/a.txt"), "content 2.0");
}

}  // namespace
}  // namespace tv
