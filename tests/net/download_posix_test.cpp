// downloadVerified against a real test site into real folders.
#include "net/download.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "net/hash.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/test_site.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

// The surplus matters: 300001 is 262144 + 37857, so with the per-callback ceiling checked below
// the body needs at least two callbacks.
constexpr size_t kSize = 300001;  // not a whole number of chunks

// gtest builds a new fixture for each test, so the site's hit counts and the temporary folder
// start afresh and no test sees another's files.
class Download : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests that need another body, a failure or a slow answer add their own path; want_ is the
    // digest of this one.
    site_.servePattern("/mods/a.jar", kSize);
    want_ = *hashBytes("sha256", test::patternData(kSize));
    dir_.write("мод/old.txt", "keep");  // the game folder exists, with a Cyrillic name
    dest_ = dir_.join("мод/a.jar");
  }

  // dest with its old content and no partial file beside it.
  void expectUntouched(const char* old) {
    // A null old means that dest did not exist before the call, so it must not exist afterwards
    // either.
    if (old) {
      EXPECT_EQ(dir_.read("мод/a.jar"), old);
    } else {
      EXPECT_FALSE(dir_.exists("мод/a.jar"));
    }
    // Checked in both cases, because a partial file left behind would be a failure even when dest
    // itself is intact.
    EXPECT_FALSE(dir_.exists("мод/a.jar.part"));
  }

  test::TestSite site_;
  test::TempDir dir_;
  std::string dest_;
  std::string want_;
};

// The format name is passed in upper case here and in lower case in the next test; both have to
// work.
TEST_F(Download, StoresTheVerifiedBodyAndReportsEveryChunk) {
  std::vector<int64_t> chunks;
  Status s = downloadVerified(
      Context::background(), site_.url("/mods/a.jar"), dest_, "SHA256",
      [&](int64_t n) { chunks.push_back(n); }, want_);
  ASSERT_OK(s);
  EXPECT_EQ(dir_.read("мод/a.jar"), test::patternData(kSize));
  EXPECT_FALSE(dir_.exists("мод/a.jar.part"));
  // The callback gets the size of each chunk, not a running total, so the sizes must add up to the
  // whole body.
  int64_t total = 0;
  for (int64_t n : chunks) {
    EXPECT_GT(n, 0);
    EXPECT_LE(n, 262144);  // at most one read of the body
    total += n;
  }
  EXPECT_EQ(total, int64_t(kSize));
  // The partial file is made 0666 (less the umask) and renamed, bits and all.
  mode_t mask = umask(0);
  // umask can be read only by setting it, so the mask that the line above cleared is put back at
  // once; left at 0 it would affect files created later in this process.
  umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat(dest_.c_str(), &info), 0);
  // With a usual mask of 022 this expects 0666 & ~022, which is 0644. The mask is read at run time
  // so that the test holds under other settings.
  EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);
}

TEST_F(Download, ReplacesAnOlderFileAndTruncatesAStalePart) {
  dir_.write("мод/a.jar", "old content");
  // The stale partial file is 5000 bytes longer than the new body. Written over without
  // truncation, it would keep a tail of z bytes and the comparison below would fail.
  dir_.write("мод/a.jar.part", std::string(kSize + 5000, 'z'));
  std::string upper = want_;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF. The result checks that the expected digest may be in upper case.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Status s = downloadVerified(Context::background(), site_.url("/mods/a.jar"), dest_, "sha256",
                              nullptr, upper);
  ASSERT_OK(s);
  EXPECT_EQ(dir_.read("мод/a.jar"), test::patternData(kSize));
  EXPECT_FALSE(dir_.exists("мод/a.jar.part"));
}

// murmur2 takes its input twice: the stored body is read again, by its path
// or through the file handed over open, and a wrong value keeps nothing.
TEST_F(Download, Murmur2ReadsTheStoredBodyAgain) {
  // The four blanks at the end do not count for murmur2, yet the stored file must still hold them,
  // so the comparison with body below covers something the hash alone cannot.
  const std::string body = test::patternData(kSize) + " \r\n\t";
  site_.serve("/mods/b.jar", body);
  const std::string murmur = *hashBytes("murmur2", body);
  struct Case {
    bool handOverOpen;
    std::string want;
    bool ok;
  };
  const auto cases = std::to_array<Case>({
      {false, murmur, true},
      {true, murmur, true},
      {false, "1", false},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    // Each round removes dest first; otherwise a file stored by an earlier round could pass for
    // this round's result, and the failing case could not expect dest to be absent.
    SCOPED_TRACE(i);
    (void)removePath(dest_);
    File verified;
    DownloadOptions options;
    // The two options go together: the verified body stays at its partial path, and the open file
    // is handed to the caller, who then does the renaming.
    options.leaveAtPartPath = cases[i].handOverOpen;
    options.verifiedFile = cases[i].handOverOpen ? &verified : nullptr;
    Status s = downloadVerified(Context::background(), site_.url("/mods/b.jar"), dest_, "murmur2",
                                cases[i].want, options);
    if (!cases[i].ok) {
      // The second read happens after the body is stored, so a mismatch is found late; the partial
      // file must be gone all the same.
      EXPECT_ERROR(s, ErrorKind::Other, "файл повреждён при скачивании (хеш не совпал)");
      expectUntouched(nullptr);
      continue;
    }
    ASSERT_OK(s);
    // Only the hand-over case still has the body at the partial path. After this move both ways
    // must look alike: the body in dest and nothing beside it.
    if (cases[i].handOverOpen) ASSERT_OK(verified.moveTo(dest_));
    EXPECT_EQ(dir_.read("мод/a.jar"), body);
    EXPECT_FALSE(dir_.exists("мод/a.jar.part"));
  }
}

// A body without bytes still has to produce dest, through the same verification, but there is no
// chunk to report, so the callback is not called with 0.
TEST_F(Download, AnEmptyBodyNeedsNoCallback) {
  site_.serve("/empty", "");
  int calls = 0;
  Status s = downloadVerified(
      Context::background(), site_.url("/empty"), dest_, "sha1", [&](int64_t) { ++calls; },
      "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  ASSERT_OK(s);
  EXPECT_TRUE(dir_.exists("мод/a.jar"));
  EXPECT_EQ(dir_.read("мод/a.jar"), "");
  EXPECT_EQ(calls, 0);
}

TEST_F(Download, FailuresLeaveDestAsItWas) {
  site_.serve("/missing.jar", "not here", 404);
  site_.cut("/cut.jar", test::patternData(1000), 100000);
  struct Case {
    const char* name;
    std::string path;
    std::string hashName;
    std::string want;
    std::string message;  // empty: only the start is checked
  };
  const std::vector<Case> cases = {
      {"404", "/missing.jar", "sha256", want_, site_.host() + "/missing.jar: ответ 404"},
      {"mismatch", "/mods/a.jar", "sha256", *hashBytes("sha256", "other"),
       "файл повреждён при скачивании (хеш не совпал)"},
      {"trailing blank", "/mods/a.jar", "sha256", want_ + " ",
       "файл повреждён при скачивании (хеш не совпал)"},
      {"cut", "/cut.jar", "sha256", want_, ""},
      {"unknown format", "/mods/a.jar", "crc32", want_, "неизвестный формат хеша \"crc32\""},
  };
  // The cast gives both items of the list one type, without which it would not deduce. Null comes
  // first because the second round creates dest; the other way round the file would still be
  // there.
  for (const char* old : {static_cast<const char*>(nullptr), "old content"}) {
    if (old) dir_.write("мод/a.jar", old);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << (old ? " over a file" : ""));
      Status s = downloadVerified(Context::background(), site_.url(c.path), dest_, c.hashName,
                                  nullptr, c.want);
      ASSERT_FALSE(s.ok());
      if (!c.message.empty()) {
        EXPECT_EQ(s.error().message(), c.message);
      } else {
        // The reason after the prefix comes from the transport and is not fixed, so just the start
        // is compared; rfind with position 0 matches at the beginning or not at all.
        EXPECT_EQ(s.error().message().rfind("запрос " + site_.url(c.path) + ": ", 0), 0u)
            << s.error().message();
      }
      expectUntouched(old);
    }
  }
  // An unknown format fetches nothing.
  EXPECT_EQ(site_.hits("/mods/a.jar"), 4);
}

TEST_F(Download, CancellingMidBodyRemovesThePartialFile) {
  site_.trickle("/slow.jar", test::patternData(kSize), 4096, 20ms);
  dir_.write("мод/a.jar", "old content");
  auto ctx = Context::withCancel(Context::background());
  // The callback adds to this and cancels from the sum on. 8192 is far below the 300001 bytes of
  // the body, so the cancel falls while most of it is outstanding.
  std::atomic<int64_t> received{0};
  Status s = downloadVerified(
      ctx, site_.url("/slow.jar"), dest_, "sha256",
      [&](int64_t n) {
        // Cancelled from the callback once the file is under way.
        if ((received += n) >= 8192) ctx->cancel();
      },
      want_);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().kind(), ErrorKind::Cancelled);
  // Shows that the download really was under way when it ended, and did not fail before its first
  // bytes.
  EXPECT_GE(received.load(), 8192);
  expectUntouched("old content");
}

TEST_F(Download, AFailedRenameIsReportedAndCleanedUp) {
  // A folder in dest's place cannot be replaced by a file, as a file the
  // running game holds open cannot on Windows.
  dir_.write("мод/a.jar/inside.txt", "x");
  Status s = downloadVerified(Context::background(), site_.url("/mods/a.jar"), dest_, "sha256",
                              nullptr, want_);
  ASSERT_FALSE(s.ok());
  // The system's own reason follows the colon and differs between platforms, so it is left open
  // here.
  EXPECT_EQ(s.error().message().rfind("не удалось заменить файл (игра запущена?): ", 0), 0u)
      << s.error().message();
  // The failed replacement must leave the folder in dest's place with its contents, and still
  // remove the verified partial file.
  EXPECT_EQ(dir_.read("мод/a.jar/inside.txt"), "x");
  EXPECT_FALSE(dir_.exists("мод/a.jar.part"));
}

TEST_F(Download, AMissingFolderIsThePlatformsError) {
  Status s = downloadVerified(Context::background(), site_.url("/mods/a.jar"),
                              dir_.join("нет/a.jar"), "sha256", nullptr, want_);
  ASSERT_FALSE(s.ok());
  // The partial file is what gets created first, so the error names its path and not dest. The
  // missing folder is not made on the way.
  EXPECT_NE(s.error().message().find("a.jar.part"), std::string::npos) << s.error().message();
  EXPECT_FALSE(dir_.exists("нет"));
}

TEST_F(Download, SixAtOnce) {
  std::vector<std::thread> threads;
  // Six callbacks add to this counter at once, hence the atomic.
  std::atomic<int64_t> bytes{0};
  std::atomic<int> good{0};
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&, i] {
      Status s = downloadVerified(
          Context::background(), site_.url("/mods/a.jar"),
          dir_.join("мод/copy" + std::to_string(i)), "sha256", [&](int64_t n) { bytes += n; },
          want_);
      // Success is counted here and checked after the join, since an ASSERT inside the lambda
      // would leave just the lambda and not the test.
      if (s.ok()) ++good;
    });
  }
  // The counters and the files are final only once every thread has been joined.
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 6);
  // 6 times 300001 is 1800006; a chunk reported twice or dropped in any of the downloads would
  // change the sum.
  EXPECT_EQ(bytes.load(), 6 * int64_t(kSize));
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(dir_.read("мод/copy" + std::to_string(i)), test::patternData(kSize));
}

}  // namespace
}  // namespace tv
