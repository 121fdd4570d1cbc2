// SelfUpdate on a copy of an executable in a temporary folder, against a
// real local site that serves the manifest and the new build.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "app/self_update.h"
#include "base/log.h"
#include "launcher_fixture.h"
#include "support/status_matchers.h"
#include "support/test_signer.h"

namespace tv::test {
namespace {

// Runs selfUpdateAt over real HTTP against a folder that holds a stand-alone executable, then
// judges the result by what is on disk. A test publishes launcher.json and usually a build, calls
// run(), and compares the executable with its .old and .new neighbours. The outcome has three
// forms: the executable's path after a swap, an empty string when there is nothing to install, and
// an error that leaves kOld in place. Swap has no signing keys and accepts unsigned records;
// SignedSwap adds one key, and the same call then demands a matching signature.
const std::string kOld = "old launcher build";
// 35 bytes against the 18 of kOld, so a byte count in a report or a signed size cannot fit both
// builds.
const std::string kNew = "new launcher build, a little longer";

// One update attempt with its own site, folder and progress log. Tests that loop over cases build
// a new one per case, so files and hit counts do not leak from one case to the next.
struct Swap {
  TestSite site;
  TempDir dir;
  // Initialised from dir, so dir has to stay declared above it: members are built in declaration
  // order.
  std::string exe = dir.join("Торвелунд/torvelund-launcher.exe");
  // Filled by the callback in run() and not cleared there; a second run() on the same object would
  // append to the first one's reports.
  std::vector<Progress> reports;
  std::vector<SigningKey> keys;  // none: the build takes releases unsigned

  Swap() { dir.write("Торвелунд/torvelund-launcher.exe", kOld); }

  void manifest(const std::string& json) {
    site.serve("/download/launcher.json", json, 200, "application/json");
  }
  // The digest is that of kNew whatever the address serves, so an offer succeeds only where kNew
  // is published. A size of 0 stands for a size that is not known in advance. The strings go into
  // the JSON unescaped and must not contain quotes.
  void offer(const std::string& version, const std::string& url, int64_t size) {
    manifest(R"({"version": ")" + version + R"(", "url": ")" + url + R"(", "sha256": ")" +
             sha256Of(kNew) + R"(", "size": )" + std::to_string(size) + "}");
  }
  // The callback captures this, and the call returns its result directly, so reports can be read
  // as soon as run() is back.
  Result<std::string> run() {
    return selfUpdateAt(Context::background(), site.url(), exe, keys,
                        [this](const Progress& p) { reports.push_back(p); });
  }
};

// Two starts share one store of kept documents. The first has no validator to send; the second
// sends the ETag of the manifest it read before, and must still complete the update from that
// record.
TEST(SelfUpdate, TheManifestIsAskedConditionallyAndTheBuildByteExact) {
  Swap s;
  s.site.serveDocument("/download/torvelund-launcher-1.0.1.exe", kNew, {.etag = "\"b\""});
  const std::string manifest = R"({"version": "1.0.1", "url": "torvelund-launcher-1.0.1.exe", )"
                               R"("sha256": ")" +
                               sha256Of(kNew) + R"("})";
  s.site.serveDocument("/download/launcher.json", manifest, {.etag = "\"m\""});
  // Lives outside the loop: a store made anew in each round would leave the second start without
  // the ETag to send.
  KeptDocuments kept(s.dir.join("site-records.json"));
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    // Puts the old build back for the second round. With kNew still in place, the offered digest
    // would be that of the running file and the update would be skipped.
    s.dir.write("Торвелунд/torvelund-launcher.exe", kOld);
    Result<std::string> replaced =
        selfUpdateAt(Context::background(), s.site.url(), s.exe, s.keys, nullptr, &kept);
    ASSERT_OK(replaced);
    EXPECT_EQ(s.dir.read("Торвелунд/torvelund-launcher.exe"), kNew);
    EXPECT_EQ(s.site.lastHeader("/download/launcher.json", "If-None-Match"),
              start == 0 ? "" : "\"m\"");
    // No encoding is asked for, because the digest is taken over the exact bytes of the build.
    EXPECT_EQ(s.site.lastHeader("/download/torvelund-launcher-1.0.1.exe", "Accept-Encoding"), "");
  }
}

TEST(SelfUpdate, ReplacesTheExecutableWithTheVerifiedBuild) {
  Swap s;
  s.site.serve("/download/torvelund-launcher-1.0.1.exe", kNew);
  s.offer("1.0.1", "torvelund-launcher-1.0.1.exe", static_cast<int64_t>(kNew.size()));

  Result<std::string> replaced = s.run();

  ASSERT_OK(replaced);
  // The caller gets the path to start, which is the executable's own: the swap changes the content
  // under the name, not the name.
  EXPECT_EQ(*replaced, s.exe);
  EXPECT_EQ(s.dir.read("Торвелунд/torvelund-launcher.exe"), kNew);
  EXPECT_EQ(s.dir.read("Торвелунд/torvelund-launcher.exe.old"), kOld);
  EXPECT_FALSE(s.dir.exists("Торвелунд/torvelund-launcher.exe.new"));
  // At least one report comes before any byte has arrived and one at the end, here 0 of 35 and 35
  // of 35. The number in between depends on how the data arrives, so it is not fixed.
  ASSERT_GE(s.reports.size(), 2u);
  EXPECT_EQ(s.reports.front().Phase, "Обновляю лаунчер до 1.0.1…");
  EXPECT_EQ(s.reports.front().BytesDone, 0);
  EXPECT_EQ(s.reports.back().BytesDone, static_cast<int64_t>(kNew.size()));
  for (const Progress& p : s.reports) {
    EXPECT_EQ(p.Phase, "Обновляю лаунчер до 1.0.1…");
    EXPECT_EQ(p.BytesAll, static_cast<int64_t>(kNew.size()));
  }
}

TEST(SelfUpdate, AbsoluteAddressAndAnEarlierOldFile) {
  Swap s;
  // Shows that a .old left by an earlier swap does not block the next one: it is overwritten by
  // the build being replaced.
  s.dir.write("Торвелунд/torvelund-launcher.exe.old", "left by an earlier swap");
  s.site.serve("/builds/next.exe", kNew);
  // The address lies outside /download/, so it must be used as it stands and not be joined to the
  // manifest's folder.
  s.offer("2.0", s.site.url("/builds/next.exe"), 0);

  Result<std::string> replaced = s.run();

  ASSERT_OK(replaced);
  EXPECT_EQ(s.dir.read("Торвелунд/torvelund-launcher.exe"), kNew);
  EXPECT_EQ(s.dir.read("Торвелунд/torvelund-launcher.exe.old"), kOld);
}

// A manifest without a size leaves the bar's total to the response: its
// length once told; without one the bar stays the moving bar.
TEST(SelfUpdate, WithoutASizeTheTotalIsTheResponsesLength) {
  struct Case {
    const char* what;
    bool sizeless;
    int64_t total;
  };
  // With a Content-Length the total becomes 35 after the response begins; a chunked response tells
  // no length, so the total stays 0 although all 35 bytes are counted as done.
  const auto cases = std::to_array<Case>({
      {"with Content-Length", false, static_cast<int64_t>(kNew.size())},
      {"chunked", true, 0},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Swap s;
    s.site.serveFile("/download/next.exe",
                     {.body = std::make_shared<const std::string>(kNew), .sizeless = c.sizeless});
    s.offer("2.0", "next.exe", 0);

    ASSERT_OK(s.run());
    EXPECT_EQ(s.dir.read("Торвелунд/torvelund-launcher.exe"), kNew);
    ASSERT_GE(s.reports.size(), 2u);
    EXPECT_EQ(s.reports.front().BytesAll, 0) << "nothing known before the response";
    EXPECT_EQ(s.reports.back().BytesDone, static_cast<int64_t>(kNew.size()));
    // Starts at 1 because report 0 is made before the response and is checked above.
    for (size_t i = 1; i < s.reports.size(); ++i) EXPECT_EQ(s.reports[i].BytesAll, c.total) << i;
  }
}

// These cases are a success with an empty path, not an error: a site without a usable or newer
// record must not stop the launcher.
TEST(SelfUpdate, NothingToDo) {
  struct Case {
    const char* name;
    std::optional<std::string> manifest;  // none: 404
  };
  // The digest "ab" could match no file, yet no case fails on it: the version is judged first, and
  // without a newer one the rest of the record does not matter.
  const auto cases = std::to_array<Case>({
      {"no manifest", std::nullopt},
      {"not JSON", std::string("<html>")},
      {"the same version", std::string(R"({"version": "1.0.0", "url": "x.exe", "sha256": "ab"})")},
      {"an older version", std::string(R"({"version": "0.9.9", "url": "x.exe", "sha256": "ab"})")},
      {"no version", std::string(R"({"url": "x.exe", "sha256": "ab"})")},
  });
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Swap s;
    if (test.manifest) s.manifest(*test.manifest);
    Result<std::string> replaced = s.run();
    ASSERT_OK(replaced);
    EXPECT_EQ(*replaced, "");
    EXPECT_EQ(s.dir.read("Торвелунд/torvelund-launcher.exe"), kOld);
    // No report at all, so the user does not see an update phase flash by when nothing is
    // installed.
    EXPECT_TRUE(s.reports.empty());
  }
}

TEST(SelfUpdate, FailuresLeaveTheRunningExecutable) {
  struct Case {
    const char* name;
    std::string manifest;
    std::string error;
    bool atSite = false;  // the text follows the site's address
  };
  const std::string goodDigest = sha256Of(kNew);
  // The wrong digest has the full 64 hex digits of a SHA-256, so it is refused by comparison with
  // the downloaded bytes and not for its form.
  const auto cases = std::to_array<Case>({
      {"no address", R"({"version": "1.0.1", "sha256": ")" + goodDigest + R"("})",
       "launcher.json: нет url/sha256"},
      {"no digest", R"({"version": "1.0.1", "url": "new.exe"})", "launcher.json: нет url/sha256"},
      {"a digest that does not match",
       R"({"version": "1.0.1", "url": "new.exe", "sha256": ")" + std::string(64, 'a') + R"("})",
       "файл повреждён при скачивании (хеш не совпал)"},
      {"a build that is not there",
       R"({"version": "1.0.1", "url": "gone.exe", "sha256": ")" + goodDigest + R"("})",
       "/download/gone.exe: ответ 404", true},
  });
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Swap s;
    s.site.serve("/download/new.exe", kNew);
    s.manifest(test.manifest);
    Result<std::string> replaced = s.run();
    // The site's host is known only once the case's TestSite exists, so the table holds the rest
    // of the text and the host is put in front here.
    EXPECT_ERROR(replaced, ErrorKind::Other, test.atSite ? s.site.host() + test.error : test.error);
    EXPECT_EQ(s.dir.read("Торвелунд/torvelund-launcher.exe"), kOld);
    EXPECT_FALSE(s.dir.exists("Торвелунд/torvelund-launcher.exe.new"));
    // No .old means the failure came before the running file was moved.
    EXPECT_FALSE(s.dir.exists("Торвелунд/torvelund-launcher.exe.old"));
  }
}

TEST(SelfUpdate, SwapThatCannotMoveTheOldFileRemovesTheDownload) {
  Swap s;
  // A folder that is not empty stands where the old file must go.
  s.dir.write("Торвелунд/torvelund-launcher.exe.old/keep", "x");
  s.site.serve("/download/new.exe", kNew);
  s.offer("1.0.1", "new.exe", 0);

  Result<std::string> replaced = s.run();

  // The file cannot take the folder's name: the system's own refusal.
  EXPECT_ERROR(replaced, ErrorKind::Other,
               "rename " + s.exe + " " + s.exe + ".old: " + std::strerror(EISDIR));
  // The step that fails is the one that would move the running file away, so the executable never
  // leaves its place.
  EXPECT_EQ(s.dir.read("Торвелунд/torvelund-launcher.exe"), kOld);
  EXPECT_FALSE(s.dir.exists("Торвелунд/torvelund-launcher.exe.new"));
}

TEST(SelfUpdate, TheRunningBuildOfferedAsNewerIsNoUpdate) {
  Swap s;
  TempDir logDir;
  // The log goes to a folder of its own, so the file checks on the swap folder are not affected by
  // it.
  std::FILE* log = std::fopen(logDir.join("launcher.log").c_str(), "wb");
  logSetOutput(log);
  // A site whose record names a newer version but serves the build that
  // runs: swapping it in and restarting would never end.
  s.site.serve("/download/same.exe", kOld);
  s.manifest(R"({"version": "1.0.1", "url": "same.exe", "sha256": ")" + sha256Of(kOld) + R"("})");

  Result<std::string> replaced = s.run();
  // The log output is global: it must be taken off this file before fclose, or a later message
  // would be written to a closed stream. The close also flushes the text that is read below.
  logSetOutput(nullptr);
  std::fclose(log);

  ASSERT_OK(replaced);
  EXPECT_EQ(*replaced, "");
  // The digest in the record is compared with that of the running file, so the decision needs no
  // download.
  EXPECT_EQ(s.site.hits("/download/same.exe"), 0);
  EXPECT_FALSE(s.dir.exists("Торвелунд/torvelund-launcher.exe.old"));
  EXPECT_NE(logDir.read("launcher.log")
                .find("самообновление: версия 1.0.1 на сайте — та же сборка, что запущена, "
                      "обновлять нечего"),
            std::string::npos)
      << logDir.read("launcher.log");
}

// A build with a key follows only records that the key signed.
struct SignedSwap : Swap {
  TestKey key;
  SignedSwap() {
    // One entry in keys is what turns the signature check on in run(). The base Swap is built
    // first, so keys and site are ready here.
    keys.push_back(*parseSigningKey(key.publicKey()));
    site.serve("/download/new.exe", kNew);
  }
  // Takes the signature apart from the fields it should cover, so a test can sign one set of
  // values and publish another. An empty signature leaves the field out altogether.
  std::string record(const std::string& version, const std::string& digest, int64_t size,
                     const std::string& signature) {
    std::string json = R"({"version": ")" + version + R"(", "url": "new.exe", "sha256": ")" +
                       digest + R"(", "size": )" + std::to_string(size);
    if (!signature.empty()) json += R"(, "signature": ")" + signature + R"(")";
    return json + "}";
  }
  // The honest record: the published version, digest and size are the very ones that were signed.
  std::string signedRecord(const std::string& version) {
    const auto size = static_cast<int64_t>(kNew.size());
    return record(version, sha256Of(kNew), size,
                  key.releaseSignature(version, sha256Of(kNew), size));
  }
};

TEST(SelfUpdate, SignedReleaseInstalls) {
  SignedSwap s;
  s.manifest(s.signedRecord("1.0.1"));
  Result<std::string> replaced = s.run();
  ASSERT_OK(replaced);
  EXPECT_EQ(*replaced, s.exe);
  EXPECT_EQ(s.dir.read("Торвелунд/torvelund-launcher.exe"), kNew);
}

TEST(SelfUpdate, RecordsTheKeyDidNotSignAreRefused) {
  struct Case {
    const char* name;
    // Built by a function and not stored as text, because the key that signs it is made anew with
    // each case's SignedSwap.
    std::string (*record)(SignedSwap&);
    std::string error;
    bool atSite = false;  // the text follows the site's address
  };
  const auto cases = std::to_array<Case>({
      {"unsigned",
       [](SignedSwap& s) {
         return s.record("1.0.1", sha256Of(kNew), static_cast<int64_t>(kNew.size()), "");
       },
       "launcher.json: нет подписи, обновление отклонено"},
      {"another digest",
       [](SignedSwap& s) {
         // The published digest is that of the running build, which in an unsigned record means
         // nothing to do. The expected refusal shows that the signature is checked before that
         // comparison.
         const auto size = static_cast<int64_t>(kNew.size());
         return s.record("1.0.1", sha256Of(kOld), size,
                         s.key.releaseSignature("1.0.1", sha256Of(kNew), size));
       },
       "launcher.json: подпись не подходит (запись изменена или подписана чужим ключом), "
       "обновление отклонено"},
      {"another size",
       [](SignedSwap& s) {
         // 36 is published where 35 was signed, so the size is part of what the signature covers.
         const auto size = static_cast<int64_t>(kNew.size());
         return s.record("1.0.1", sha256Of(kNew), size + 1,
                         s.key.releaseSignature("1.0.1", sha256Of(kNew), size));
       },
       "launcher.json: подпись не подходит (запись изменена или подписана чужим ключом), "
       "обновление отклонено"},
      {"another version",
       [](SignedSwap& s) {
         // A true signature for 1.0.1 cannot be carried over to a record that calls itself 9.0.
         const auto size = static_cast<int64_t>(kNew.size());
         return s.record("9.0", sha256Of(kNew), size,
                         s.key.releaseSignature("1.0.1", sha256Of(kNew), size));
       },
       "launcher.json: подпись не подходит (запись изменена или подписана чужим ключом), "
       "обновление отклонено"},
      {"another key",
       [](SignedSwap& s) {
         TestKey other;
         const auto size = static_cast<int64_t>(kNew.size());
         return s.record("1.0.1", sha256Of(kNew), size,
                         other.releaseSignature("1.0.1", sha256Of(kNew), size));
       },
       "launcher.json: подпись не подходит (запись изменена или подписана чужим ключом), "
       "обновление отклонено"},
      {"a mangled signature",
       [](SignedSwap& s) { return s.record("1.0.1", sha256Of(kNew), 1, "2:AAAA"); },
       "launcher.json: неверный формат подписи, обновление отклонено"},
      {"a signed size the file does not have",
       [](SignedSwap& s) {
         // The signature is valid here, for a size of 3. What fails is the file itself with its 35
         // bytes, so a signed size is a rule for the download and not just a total for the bar.
         return s.record("1.0.1", sha256Of(kNew), 3,
                         s.key.releaseSignature("1.0.1", sha256Of(kNew), 3));
       },
       "launcher.json: размер файла не совпал с подписанным, обновление отклонено"},
  });
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    SignedSwap s;
    s.manifest(test.record(s));
    Result<std::string> replaced = s.run();
    EXPECT_ERROR(replaced, ErrorKind::Other, test.atSite ? s.site.host() + test.error : test.error);
    EXPECT_EQ(s.dir.read("Торвелунд/torvelund-launcher.exe"), kOld);
    EXPECT_FALSE(s.dir.exists("Торвелунд/torvelund-launcher.exe.new"));
    EXPECT_FALSE(s.dir.exists("Торвелунд/torvelund-launcher.exe.old"));
  }
}

// A valid signature does not allow a step back: a genuine record of an earlier release is treated
// as no update. "1.0" counts as equal to 1.0.0, the missing part being zero.
TEST(SelfUpdate, SignedOlderOrSameVersionIsNeverInstalled) {
  for (const char* version : {"1.0.0", "0.9.9", "1.0"}) {
    SCOPED_TRACE(version);
    SignedSwap s;
    s.manifest(s.signedRecord(version));
    Result<std::string> replaced = s.run();
    ASSERT_OK(replaced);
    EXPECT_EQ(*replaced, "");
    // The version settles it before the build is asked for.
    EXPECT_EQ(s.site.hits("/download/new.exe"), 0);
    EXPECT_EQ(s.dir.read("Торвелунд/torvelund-launcher.exe"), kOld);
  }
}

}  // namespace
}  // namespace tv::test
