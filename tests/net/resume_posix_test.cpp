// A download that broke off continues where it stopped, when the server can
// continue the same file, and starts over when it cannot: against a real
// test site into real folders.
#include <gtest/gtest.h>

#include <vector>

#include "net/download.h"
#include "net/download_resume.h"
#include "net/hash.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/test_site.h"

namespace tv {
namespace {

using FileOptions = test::TestSite::FileOptions;
using Range = FileOptions::Range;
constexpr int64_t kSize = 300000;
constexpr int64_t kCut = 100000;

class Resume : public ::testing::Test {
 protected:
  Status download(const std::string& path) {
    DownloadOptions options;
    options.onBytes = [this](int64_t n) { received_ += n; };
    options.onResumed = [this](int64_t n) { resumedFrom_.push_back(n); };
    return downloadVerified(Context::background(), site_.url(path), dir_.join("a.jar"), "sha256",
                            want_, options);
  }

  // A first attempt that the site breaks off after kCut bytes.
  void expectCut(const std::string& path) {
    EXPECT_ERROR(download(path), ErrorKind::Other,
                 "запрос " + site_.url(path) + ": transfer closed with " +
                     std::to_string(kSize - kCut) + " bytes remaining to read");
  }

  test::TestSite site_;
  test::TempDir dir_;
  const std::string want_ = *hashBytes("sha256", test::patternData(kSize));
  int64_t received_ = 0;
  std::vector<int64_t> resumedFrom_;
};

TEST_F(Resume, TheAttemptAfterACutFetchesOnlyTheRestWhenTheServerCanContinue) {
  struct Case {
    const char* name;
    FileOptions options;
    bool kept;       // the cut left a partial file to continue
    bool continues;  // the second attempt fetched only the rest
  };
  const std::vector<Case> cases = {
      {"ETag", {.size = kSize, .faulty = 1, .cutAfter = kCut}, true, true},
      {"Last-Modified only",
       {.size = kSize,
        .etag = "",
        .lastModified = "Wed, 30 Dec 2026 10:00:00 GMT",
        .faulty = 1,
        .cutAfter = kCut},
       true,
       true},
      {"weak ETag only",
       {.size = kSize, .etag = "W/\"v1\"", .faulty = 1, .cutAfter = kCut},
       false,
       false},
      {"no validator", {.size = kSize, .etag = "", .faulty = 1, .cutAfter = kCut}, false, false},
      {"Range ignored",
       {.size = kSize, .range = Range::Ignore, .faulty = 1, .cutAfter = kCut},
       true,
       false},
      {"another start",
       {.size = kSize, .range = Range::WrongStart, .faulty = 1, .cutAfter = kCut},
       true,
       false},
      {"another total",
       {.size = kSize, .range = Range::WrongTotal, .faulty = 1, .cutAfter = kCut},
       true,
       false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string path = "/f" + std::to_string(i) + ".jar";
    site_.serveFile(path, cases[i].options);
    received_ = 0;
    resumedFrom_.clear();

    Status cut = download(path);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().message().rfind("запрос " + site_.url(path) + ": ", 0), 0u);
    EXPECT_EQ(dir_.exists("a.jar.part"), cases[i].kept);

    const int64_t before = site_.bytesSent(path);
    Status done = download(path);
    ASSERT_OK(done);
    EXPECT_EQ(dir_.read("a.jar"), test::patternData(kSize));
    EXPECT_FALSE(dir_.exists("a.jar.part"));
    EXPECT_FALSE(dir_.exists("a.jar.part.resume"));
    const int64_t second = site_.bytesSent(path) - before;
    if (cases[i].continues) {
      EXPECT_EQ(second, kSize - kCut);
      EXPECT_EQ(resumedFrom_, std::vector<int64_t>{kCut});
      EXPECT_EQ(received_, kSize);  // every byte counted once
    } else {
      // The whole file again, after whatever of a refused answer was on its way.
      EXPECT_GE(second, kSize);
      EXPECT_TRUE(resumedFrom_.empty());
    }
  }
}

TEST_F(Resume, AFileChangedOnTheServerOrOnTheDiskIsTakenWhole) {
  site_.serveFile("/a.jar", {.size = kSize, .faulty = 1, .cutAfter = kCut});
  expectCut("/a.jar");

  // A new version at the same address: If-Range no longer matches.
  site_.serveFile("/a.jar", {.size = kSize, .etag = "\"v2\""});
  ASSERT_OK(download("/a.jar"));
  EXPECT_EQ(site_.lastHeader("/a.jar", "If-Range"), "\"v1\"");
  EXPECT_EQ(dir_.read("a.jar"), test::patternData(kSize));

  // A partial file spoilt on the disk fails the digest of the whole file,
  // which drops it; the attempt after that starts over.
  site_.serveFile("/b.jar", {.size = kSize, .faulty = 1, .cutAfter = kCut});
  dir_.write("a.jar", "old");
  expectCut("/b.jar");
  dir_.write("a.jar.part", std::string(kCut, 'x'));
  Status spoilt = download("/b.jar");
  EXPECT_ERROR(spoilt, ErrorKind::Other, "файл повреждён при скачивании (хеш не совпал)");
  EXPECT_FALSE(dir_.exists("a.jar.part"));
  EXPECT_FALSE(dir_.exists("a.jar.part.resume"));
  EXPECT_EQ(dir_.read("a.jar"), "old");
  ASSERT_OK(download("/b.jar"));
  EXPECT_EQ(dir_.read("a.jar"), test::patternData(kSize));
}

TEST_F(Resume, APartialFromAnotherAddressIsNotContinued) {
  site_.serveFile("/a.jar", {.size = kSize, .faulty = 1, .cutAfter = kCut});
  site_.serveFile("/mirror/a.jar", {.size = kSize});
  expectCut("/a.jar");
  ASSERT_TRUE(dir_.exists("a.jar.part"));
  ASSERT_OK(download("/mirror/a.jar"));
  EXPECT_EQ(site_.lastHeader("/mirror/a.jar", "Range"), "");
  EXPECT_EQ(site_.bytesSent("/mirror/a.jar"), kSize);
}

// A record file grown past its cap is no record: the file is fetched whole
// and the record goes with the partial file. One at the cap still reads.
TEST_F(Resume, ARecordOverItsCapIsNoRecord) {
  for (const int64_t size : {kResumeRecordCap, kResumeRecordCap + 1}) {
    SCOPED_TRACE(size);
    const std::string path = "/cap" + std::to_string(size) + ".jar";
    site_.serveFile(path, {.size = kSize, .faulty = 1, .cutAfter = kCut});
    ASSERT_FALSE(download(path).ok());
    const std::string record = dir_.read("a.jar.part.resume");
    ASSERT_FALSE(record.empty());
    // Blanks after the JSON keep it valid at any size.
    dir_.write("a.jar.part.resume",
               record + std::string(static_cast<size_t>(size) - record.size(), ' '));
    // Without a validator now, the new download writes no record of its own
    // over the one it found.
    if (size > kResumeRecordCap) site_.serveFile(path, {.size = kSize, .etag = ""});
    resumedFrom_.clear();
    const int64_t before = site_.bytesSent(path);
    ASSERT_OK(download(path));
    EXPECT_EQ(dir_.read("a.jar"), test::patternData(kSize));
    EXPECT_FALSE(dir_.exists("a.jar.part.resume"));
    if (size == kResumeRecordCap) {
      EXPECT_EQ(resumedFrom_, std::vector<int64_t>{kCut});
    } else {
      EXPECT_TRUE(resumedFrom_.empty());
      EXPECT_GE(site_.bytesSent(path) - before, kSize);
    }
  }
}

TEST_F(Resume, NothingIsKeptAfterTheCallersEndOrWhenTheCallerDiscardsIt) {
  site_.serveFile("/slow.jar",
                  {.size = kSize, .trickle = 4096, .pause = std::chrono::milliseconds(5)});
  auto ctx = Context::withCancel(Context::background());
  DownloadOptions options;
  options.onBytes = [&](int64_t) { ctx->cancel(); };
  Status cancelled =
      downloadVerified(ctx, site_.url("/slow.jar"), dir_.join("a.jar"), "sha256", want_, options);
  ASSERT_FALSE(cancelled.ok());
  EXPECT_EQ(cancelled.error().kind(), ErrorKind::Cancelled);
  EXPECT_FALSE(dir_.exists("a.jar.part"));
  EXPECT_FALSE(dir_.exists("a.jar.part.resume"));

  site_.serveFile("/c.jar", {.size = kSize, .faulty = 1, .cutAfter = kCut});
  expectCut("/c.jar");
  ASSERT_TRUE(dir_.exists("a.jar.part"));
  discardPartial(dir_.join("a.jar"));
  EXPECT_FALSE(dir_.exists("a.jar.part"));
  EXPECT_FALSE(dir_.exists("a.jar.part.resume"));
}

}  // namespace
}  // namespace tv
