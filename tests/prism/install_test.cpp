/*
 * Runs EnsurePrism and prismInstalled against a temporary launcher folder and a local test site
 * that serves a small zip in place of Prism. A test usually builds a Fixture, lays out files on
 * disk or on the site, calls ensure(), and then checks the returned Status, the files left behind,
 * the collected progress reports and the site's hit count. Setup has to come before the call,
 * because what already lies on disk (marker, program, whole or partial archive) decides whether
 * the call does nothing, unpacks, or downloads first. Phases and several error texts are compared
 * literally, so rewording them in the installer means changing them here too.
 */
#include "prism/install.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>

#include "base/file.h"
#include "base/path.h"
#include "net/hash.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "support/test_site.h"
#include "zip_writer.h"

namespace tv {
namespace {

using test::makeZip;
using test::TempDir;
using test::TestSite;

std::string sha256(const std::string& data) { return hashBytes("sha256", data).value(); }

// A stand-in for the Prism archive: everything under one top folder.
std::string standInArchive(const std::string& exe = "stand-in exe") {
  // The entries differ on purpose: a bare folder, a long run of one letter that deflates well, and
  // a jar stored without compression. The exe text is a parameter so that two archives can differ
  // in content, and so in digest, while both unpack properly.
  return makeZip(
      {{.name = "PrismLauncher-12.0.0/"},
       {.name = "PrismLauncher-12.0.0/prismlauncher.exe", .data = exe},
       {.name = "PrismLauncher-12.0.0/bin/Qt6Core.dll", .data = std::string(300000, 'q')},
       {.name = "PrismLauncher-12.0.0/jars/NewLaunch.jar", .data = "jar", .deflate = false}});
}

// Declaration order matters: paths is built from dir, so dir has to come first. The progress
// callback captures this, so a Fixture must stay where it was built; a copy would go on reporting
// into the original.
struct Fixture {
  TempDir dir;
  // This only works out the paths. Tests that put files there first have to create the folders
  // themselves, and one test relies on the root still being absent.
  Paths paths = newPaths(dir.join("Torvelund"));
  TestSite site;
  // Reports pile up over successive ensure() calls, so a test that looks at a later run by itself
  // has to clear them first.
  std::vector<Progress> reports;
  ProgressFn progress = [this](const Progress& p) { reports.push_back(p); };

  // The archive name and the marker name are spelled out in this file, so renaming either in the
  // installer shows up here as a failure.
  std::string archivePath() const { return joinPath(paths.Root, "prism-12.0.0.zip"); }
  std::string markerPath() const { return joinPath(paths.Prism, ".torvelund-prism"); }
  // Uses a context that is never cancelled; the test for cancellation calls EnsurePrism directly
  // for that reason.
  Status ensure(const std::string& digest) {
    return EnsurePrism(Context::background(), {site.url("/prism.zip"), digest}, progress, paths);
  }
};

TEST(PrismInstalled, NeedsTheMarkerOfThisVersionAndTheProgram) {
  struct Case {
    const char* what;
    std::optional<std::string> marker;
    bool exe;
    bool want;
  };
  // The version takes 6 characters, so kPrismMarkerCap - 6 blanks give a marker of exactly the
  // cap, which still counts. With one blank more it is a byte over and is refused, although
  // trimming it would leave the same version.
  const auto cases = std::to_array<Case>({
      {"marker and program", "12.0.0", true, true},
      {"marker with a line end", "12.0.0\r\n", true, true},
      {"marker with blanks around", "  12.0.0\t ", true, true},
      {"marker at its cap", "12.0.0" + std::string(kPrismMarkerCap - 6, ' '), true, true},
      {"marker over its cap", "12.0.0" + std::string(kPrismMarkerCap - 5, ' '), true, false},
      {"another version", "11.0.2", true, false},
      {"empty marker", "", true, false},
      {"no marker", std::nullopt, true, false},
      {"no program", "12.0.0", false, false},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << cases[i].what);
    TempDir dir;
    Paths paths = newPaths(dir.join("root"));
    // The folder exists in every case, so a false answer comes from the marker or the program and
    // not from a missing folder.
    ASSERT_TRUE(createDirs(paths.Prism));
    if (cases[i].marker) {
      ASSERT_TRUE(writeFile(joinPath(paths.Prism, ".torvelund-prism"), *cases[i].marker));
    }
    if (cases[i].exe) {
      ASSERT_TRUE(writeFile(paths.prismExe(), "exe"));
    }
    EXPECT_EQ(prismInstalled(paths), cases[i].want);
  }
}

TEST(EnsurePrism, AnInstalledPrismIsLeftAloneWithoutReportOrRequest) {
  Fixture f;
  ASSERT_TRUE(createDirs(f.paths.Prism));
  ASSERT_TRUE(writeFile(f.markerPath(), "12.0.0\n"));
  ASSERT_TRUE(writeFile(f.paths.prismExe(), "old exe"));
  // The site offers a good archive whose exe differs from the installed one. A needless download
  // would therefore succeed and show up both in the hit count and in the program's content.
  f.site.serve("/prism.zip", standInArchive());
  EXPECT_TRUE(f.ensure(sha256(standInArchive())));
  // Nor is the digest: a build without one still plays what is installed.
  EXPECT_TRUE(f.ensure(""));
  EXPECT_TRUE(f.reports.empty());
  EXPECT_EQ(f.site.hits("/prism.zip"), 0);
  EXPECT_EQ(readFile(f.paths.prismExe()).value(), "old exe");
}

TEST(EnsurePrism, ABuildWithoutTheDigestSaysSoBeforeAnyDownload) {
  // The third digest has the full 64 characters but ends in "g", which is no hex digit, so
  // checking the length alone would let it through.
  for (const std::string& digest :
       {std::string(), std::string("abc"), std::string(63, 'a') + "g"}) {
    SCOPED_TRACE(digest);
    Fixture f;
    f.site.serve("/prism.zip", standInArchive());
    EXPECT_ERROR(f.ensure(digest), ErrorKind::Other,
                 "в этой сборке лаунчера не указан хеш архива Prism Launcher, поэтому Prism "
                 "установить нельзя: скачайте лаунчер с сайта сервера заново");
    EXPECT_EQ(f.site.hits("/prism.zip"), 0);
    EXPECT_TRUE(f.reports.empty());
    // Even the launcher's root is not created: the digest is refused before anything touches the
    // disk.
    EXPECT_FALSE(pathExists(f.paths.Root));
  }
}

TEST(EnsurePrism, DownloadsUnpacksRemovesTheArchiveAndWritesTheMarkerLast) {
  Fixture f;
  const std::string archive = standInArchive();
  f.site.serve("/prism.zip", archive);
  Status st = f.ensure(sha256(archive));
  ASSERT_OK(st);

  EXPECT_EQ(readFile(f.markerPath()).value(), "12.0.0");
  EXPECT_EQ(readFile(f.paths.prismExe()).value(), "stand-in exe");
  // The archive's top folder is dropped on unpacking: PrismLauncher-12.0.0/bin/Qt6Core.dll lands
  // as bin/Qt6Core.dll. The size shows that the deflated entry came out whole.
  EXPECT_EQ(readFile(joinPath(f.paths.Prism, "bin", "Qt6Core.dll")).value().size(), 300000u);
  EXPECT_FALSE(pathExists(f.archivePath()));
  EXPECT_FALSE(pathExists(f.archivePath() + ".part"));
  EXPECT_TRUE(prismInstalled(f.paths));
  EXPECT_EQ(f.site.hits("/prism.zip"), 1);
}

// The bar fills to the archive's length as the response tells it (the
// stand-in is far smaller than the built-in size, as an archive from another
// address may be); a response without a length leaves the built-in size.
TEST(EnsurePrism, TheDownloadIsReportedInBytesOfTheLengthTheResponseTells) {
  struct Case {
    const char* what;
    bool sizeless;
    bool lengthTold;
  };
  const auto cases = std::to_array<Case>({
      {"with Content-Length", false, true},
      {"chunked", true, false},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    auto archive = std::make_shared<const std::string>(standInArchive());
    f.site.serveFile("/prism.zip", {.body = archive, .sizeless = c.sizeless});
    ASSERT_OK(f.ensure(sha256(*archive)));

    // A download report with nothing received (then, when the length is
    // told, another with it), the byte reports adding up to the archive,
    // then the unpack report with every count zero.
    const auto size = static_cast<int64_t>(archive->size());
    // Without a told length the total stays at the built-in size for the whole download, so the
    // bar ends below its maximum while the received bytes still add up to the archive.
    const int64_t total = c.lengthTold ? size : kPrismArchiveSize;
    ASSERT_GE(f.reports.size(), 3u);
    const Progress& first = f.reports.front();
    EXPECT_EQ(first.Phase, "Скачиваю Prism Launcher 12.0.0…");
    EXPECT_EQ(first.BytesDone, 0);
    // This report goes out before the response is known, so it carries the built-in size in both
    // cases.
    EXPECT_EQ(first.BytesAll, kPrismArchiveSize);
    // Index of the first report with received bytes: 1 after the opening report, or 2 when a told
    // length adds a second report at zero.
    size_t bytes = 1;
    if (c.lengthTold) {
      EXPECT_EQ(f.reports[1].BytesDone, 0);
      EXPECT_EQ(f.reports[1].BytesAll, size);
      bytes = 2;
    }
    int64_t last = 0;
    // The last report belongs to unpacking and is left out. Since last starts at 0 and the
    // comparison is strict, a repeated or zero byte count fails here.
    for (size_t i = bytes; i + 1 < f.reports.size(); ++i) {
      const Progress& p = f.reports[i];
      EXPECT_EQ(p.Phase, first.Phase);
      EXPECT_EQ(p.BytesAll, total);
      EXPECT_GT(p.BytesDone, last);
      EXPECT_EQ(p.Done + p.All, 0);
      last = p.BytesDone;
    }
    EXPECT_EQ(last, size);
    const Progress& unpack = f.reports.back();
    EXPECT_EQ(unpack.Phase, "Распаковываю Prism Launcher…");
    EXPECT_EQ(unpack.BytesDone + unpack.BytesAll + unpack.Done + unpack.All, 0);
    EXPECT_EQ(unpack.CurrentMsg, "");
  }
}

TEST(EnsurePrism, ACachedArchiveWithTheRightDigestIsUnpackedWithoutADownload) {
  Fixture f;
  const std::string archive = standInArchive();
  ASSERT_TRUE(createDirs(f.paths.Root));
  ASSERT_TRUE(writeFile(f.archivePath(), archive));
  ASSERT_TRUE(f.ensure(sha256(archive)));
  EXPECT_EQ(f.site.hits("/prism.zip"), 0);
  EXPECT_TRUE(prismInstalled(f.paths));
  // A single report means that no download phase was announced at all, not even one that ended at
  // once.
  ASSERT_EQ(f.reports.size(), 1u);
  EXPECT_EQ(f.reports[0].Phase, "Распаковываю Prism Launcher…");
}

TEST(EnsurePrism, TheCachedArchiveMatchesADigestInCapitalsAsADownloadWould) {
  Fixture f;
  const std::string archive = standInArchive();
  ASSERT_TRUE(createDirs(f.paths.Root));
  ASSERT_TRUE(writeFile(f.archivePath(), archive));
  std::string capitals = sha256(archive);
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(f.ensure(capitals));
  EXPECT_EQ(f.site.hits("/prism.zip"), 0);
  EXPECT_TRUE(prismInstalled(f.paths));
}

TEST(EnsurePrism, ACachedArchiveWithAnotherDigestIsDownloadedAgain) {
  Fixture f;
  const std::string archive = standInArchive("fresh exe");
  ASSERT_TRUE(createDirs(f.paths.Root));
  // Both archives are valid and would install, so the digest alone tells the stale one from the
  // fresh one.
  ASSERT_TRUE(writeFile(f.archivePath(), standInArchive("stale exe")));
  f.site.serve("/prism.zip", archive);
  ASSERT_TRUE(f.ensure(sha256(archive)));
  EXPECT_EQ(f.site.hits("/prism.zip"), 1);
  EXPECT_EQ(readFile(f.paths.prismExe()).value(), "fresh exe");
}

TEST(EnsurePrism, AMarkerOfAnotherVersionMakesItUnpackOverTheFolder) {
  // A marker too large to be one counts as none, and is written anew.
  for (const std::string& marker :
       {std::string("11.0.2"), "12.0.0" + std::string(kPrismMarkerCap, ' ')}) {
    // Traces the size, since the second marker is mostly blanks and would be unreadable in a
    // failure message.
    SCOPED_TRACE(marker.size());
    Fixture f;
    ASSERT_TRUE(createDirs(f.paths.Prism));
    ASSERT_TRUE(writeFile(f.markerPath(), marker));
    ASSERT_TRUE(writeFile(f.paths.prismExe(), "old exe"));
    // The archive has no such file. Its survival shows that unpacking writes over the folder and
    // does not clear it first.
    ASSERT_TRUE(writeFile(joinPath(f.paths.Prism, "accounts.json"), "player's accounts"));
    const std::string archive = standInArchive();
    f.site.serve("/prism.zip", archive);
    ASSERT_TRUE(f.ensure(sha256(archive)));
    EXPECT_EQ(readFile(f.paths.prismExe()).value(), "stand-in exe");
    EXPECT_EQ(readFile(f.markerPath()).value(), "12.0.0");
    EXPECT_EQ(readFile(joinPath(f.paths.Prism, "accounts.json")).value(), "player's accounts");
  }
}

TEST(EnsurePrism, FailuresAreReportedAndLeaveNoMarker) {
  const std::string good = standInArchive();
  // The program is present here, so the climbing entry is the sole reason for the failure.
  const std::string climbing = makeZip(
      {{.name = "prismlauncher.exe", .data = "exe"}, {.name = "../outside.txt", .data = "x"}});
  const std::string withoutExe = makeZip({{.name = "Prism/bin/qt.dll", .data = "dll"}});
  const std::string empty = makeZip({});
  struct Case {
    const char* what;
    int status;
    std::string body;
    std::string digest;
    std::string error;
    // An archive whose digest does not match is deleted. One that matched but failed to unpack is
    // kept, so that a later run need not download it again.
    bool archiveStays;
  };
  const auto cases = std::to_array<Case>({
      {"digest mismatch", 200, good, sha256("something else"),
       "Prism Launcher: файл повреждён при скачивании (хеш не совпал)", false},
      {"an entry that climbs out", 200, climbing, sha256(climbing),
       "распаковка Prism: плохой путь в архиве: \"../outside.txt\"", true},
      {"no program in the archive", 200, withoutExe, sha256(withoutExe),
       "в архиве Prism нет prismlauncher.exe", true},
      {"an empty archive", 200, empty, sha256(empty), "в архиве Prism нет prismlauncher.exe", true},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << cases[i].what);
    Fixture f;
    f.site.serve("/prism.zip", cases[i].body, cases[i].status);
    EXPECT_ERROR(f.ensure(cases[i].digest), ErrorKind::Other, cases[i].error);
    EXPECT_FALSE(pathExists(f.markerPath()));
    EXPECT_EQ(pathExists(f.archivePath()), cases[i].archiveStays);
    // Looks in the launcher's root, one level above the folder being unpacked into, where the
    // climbing entry would have landed.
    EXPECT_FALSE(pathExists(joinPath(f.dir.path(), "Torvelund", "outside.txt")));
  }
}

TEST(EnsurePrism, APartialArchiveIsContinuedAtTheNextStart) {
  Fixture f;
  auto archive = std::make_shared<const std::string>(standInArchive());
  const int64_t size = static_cast<int64_t>(archive->size());
  const int64_t cut = size / 2;
  // The first response breaks off halfway: with an archive of 1001 bytes, cut is 500, and the
  // second run has 501 left to fetch.
  f.site.serveFile("/prism.zip", {.body = archive, .faulty = 1, .cutAfter = cut});
  Status first = f.ensure(sha256(*archive));
  ASSERT_FALSE(first);
  EXPECT_TRUE(first.error().message().starts_with("Prism Launcher: запрос "))
      << first.error().message();
  EXPECT_FALSE(pathExists(f.markerPath()));
  ASSERT_TRUE(pathExists(f.archivePath() + ".part")) << first.error().message();
  EXPECT_EQ(readFile(f.archivePath() + ".part").value().size(), static_cast<size_t>(cut));

  // The next start asks only for the rest, and its bar starts where the
  // first one stopped.
  f.reports.clear();
  Status second = f.ensure(sha256(*archive));
  ASSERT_OK(second);
  EXPECT_TRUE(prismInstalled(f.paths));
  // Counts both runs together. A restart from zero would send the first half twice and exceed
  // size.
  EXPECT_EQ(f.site.bytesSent("/prism.zip"), size);
  EXPECT_FALSE(pathExists(f.archivePath() + ".part"));
  ASSERT_GE(f.reports.size(), 3u);
  EXPECT_EQ(f.reports[1].BytesDone, cut);
  int64_t last = 0;
  for (size_t i = 0; i + 1 < f.reports.size(); ++i) {
    // Equal neighbours are allowed here, unlike in the test of a full download, because the
    // opening reports may repeat a count before new bytes arrive.
    EXPECT_GE(f.reports[i].BytesDone, last);
    last = f.reports[i].BytesDone;
  }
  EXPECT_EQ(last, size);
}

TEST(EnsurePrism, AFailedRequestIsWrapped) {
  Fixture f;
  f.site.serve("/prism.zip", "gone", 404);
  Status st = f.ensure(sha256(standInArchive()));
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().message().starts_with("Prism Launcher: ")) << st.error().message();
  // Only the prefix and the status code are pinned; the wording between them is left to the HTTP
  // code.
  EXPECT_NE(st.error().message().find("404"), std::string::npos) << st.error().message();
  EXPECT_FALSE(pathExists(f.archivePath()));
}

TEST(EnsurePrism, AnEndedContextStopsTheDownload) {
  Fixture f;
  f.site.serve("/prism.zip", standInArchive());
  ContextPtr ctx = Context::withCancel(Context::background());
  // Cancelled before the call, so the outcome does not depend on timing.
  ctx->cancel();
  Status st =
      EnsurePrism(ctx, {f.site.url("/prism.zip"), sha256(standInArchive())}, f.progress, f.paths);
  ASSERT_FALSE(st);
  // The kind has to survive the added prefix, so that callers can still tell a cancelled run from
  // a failed one.
  EXPECT_EQ(st.error().kind(), ErrorKind::Cancelled);
  EXPECT_TRUE(st.error().message().starts_with("Prism Launcher: ")) << st.error().message();
  EXPECT_FALSE(pathExists(f.archivePath()));
  EXPECT_FALSE(pathExists(f.markerPath()));
}

TEST(EnsurePrism, TheNextRunAfterAFailedUnpackUsesTheCachedArchive) {
  Fixture f;
  const std::string archive = standInArchive();
  f.site.serve("/prism.zip", archive);
  // A folder in the program's place makes the first unpack fail.
  ASSERT_TRUE(createDirs(f.paths.prismExe()));
  Status first = f.ensure(sha256(archive));
  ASSERT_FALSE(first);
  EXPECT_TRUE(
      first.error().message().starts_with("распаковка Prism: prismlauncher.exe (Prism запущен?): "))
      << first.error().message();
  EXPECT_TRUE(pathExists(f.archivePath()));

  // Clears the obstacle and leaves the archive in place. The hit count of 1 below is then the
  // first run's download, and the second run adds none.
  ASSERT_OK(removePath(f.paths.prismExe()));
  ASSERT_TRUE(f.ensure(sha256(archive)));
  EXPECT_EQ(f.site.hits("/prism.zip"), 1);
  EXPECT_TRUE(prismInstalled(f.paths));
}

}  // namespace
}  // namespace tv
