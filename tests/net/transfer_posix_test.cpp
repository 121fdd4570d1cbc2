// Every request is bounded by its progress, not by a total time: against a
// real test site that stalls, crawls, never stops or never answers.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "net/download.h"
#include "net/hash.h"
#include "net/http.h"
#include "net/http_trust.h"
#include "net/records.h"
#include "support/full_listener.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/test_site.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using FileOptions = test::TestSite::FileOptions;

TransferLimits shortIdle() {
  TransferLimits limits;
  limits.idle = 300ms;
  return limits;
}

TEST(Transfer, EveryKindOfRequestThatGoesQuietFailsWithinTheBound) {
  const ContextPtr ctx = Context::withTransferLimits(Context::background(), shortIdle());
  test::TestSite site;
  site.handle("/api/status", [&site](const httplib::Request&, httplib::Response& res) {
    site.pauseUnlessStopping(5s);  // no headers either
    res.set_content("{}", "application/json");
  });
  site.stall("/pack/index.toml", 5000, 5s);
  site.serveFile("/mods/a.jar", FileOptions{.size = 300000, .faulty = 1, .stallAfter = 100000});
  const std::string quiet = ": сервер не присылает данных 0,3 с";

  ServerStatus status;
  Status record = getJSON(ctx, site.url("/api/status"), status);
  EXPECT_ERROR(record, ErrorKind::Other, "запрос " + site.url("/api/status") + quiet);

  auto document = fetchBytes(ctx, site.url("/pack/index.toml"), kMiB);
  EXPECT_ERROR(document, ErrorKind::Other, "запрос " + site.url("/pack/index.toml") + quiet);

  test::TempDir dir;
  const std::string want = *hashBytes("sha256", test::patternData(300000));
  Status first =
      downloadVerified(ctx, site.url("/mods/a.jar"), dir.join("a.jar"), "sha256", nullptr, want);
  EXPECT_ERROR(first, ErrorKind::Other, "запрос " + site.url("/mods/a.jar") + quiet);
  EXPECT_FALSE(dir.exists("a.jar"));
  EXPECT_EQ(dir.read("a.jar.part"), test::patternData(100000));

  // The next attempt asks for the rest and completes the file.
  Status second =
      downloadVerified(ctx, site.url("/mods/a.jar"), dir.join("a.jar"), "sha256", nullptr, want);
  ASSERT_OK(second);
  EXPECT_EQ(dir.read("a.jar"), test::patternData(300000));
  EXPECT_EQ(site.lastHeader("/mods/a.jar", "Range"), "bytes=100000-");
  EXPECT_EQ(site.bytesSent("/mods/a.jar"), 300000);
  EXPECT_FALSE(dir.exists("a.jar.part"));
  EXPECT_FALSE(dir.exists("a.jar.part.resume"));
}

// Every rule at the limits players run with: the cases run side by side, so
// the whole costs about the longest bound. A stalled server still holds its
// connection when the client gives up (it would let go 30 s later), so the
// client ended the transfer itself, wherever in the body the stall came.
TEST(Transfer, EveryRuleHoldsAtThePlayersLimits) {
  struct Case {
    const char* path;
    int64_t size;
    FileOptions options;
    std::string reason;
  };
  const std::string quiet = ": сервер не присылает данных 30 с";
  auto stalled = [](int64_t size, int64_t after) {
    return FileOptions{.size = size, .faulty = 1, .stallAfter = after, .hold = 60s};
  };
  const auto cases = std::to_array<Case>({
      {"/before-the-first-byte.jar", 262144, stalled(262144, 0), quiet},
      {"/inside-the-first-read.jar", 10240, stalled(10240, 1000), quiet},
      {"/after-64-KiB.jar", 262144, stalled(262144, 65536), quiet},
      {"/after-1-MiB-of-2.jar", 2 * kMiB, stalled(2 * kMiB, kMiB), quiet},
      // About 640 bytes a second, for minutes.
      {"/crawling.jar", 262144, FileOptions{.size = 262144, .trickle = 64, .pause = 100ms},
       ": слишком медленно, меньше 1 КиБ/с за 60 с"},
  });
  test::TestSite site;
  for (const Case& c : cases) site.serveFile(c.path, c.options);
  test::FullListener dead;
  const std::string deadUrl = "http://127.0.0.1:" + std::to_string(dead.port()) + "/mods/a.jar";
  test::TempDir dir;
  std::array<Status, cases.size()> results;
  std::array<int, cases.size()> held{};  // the server's holds when the client gave up
  std::optional<Result<std::string>> unreachable;
  std::vector<std::thread> transfers;
  for (size_t i = 0; i < cases.size(); ++i) {
    transfers.emplace_back([&, i] {
      const Case& c = cases[i];
      const std::string want = *hashBytes("sha256", test::patternData(static_cast<size_t>(c.size)));
      results[i] = downloadVerified(Context::background(), site.url(c.path),
                                    dir.join("file" + std::to_string(i)), "sha256", nullptr, want);
      held[i] = site.holding(c.path);
    });
  }
  transfers.emplace_back(
      [&] { unreachable.emplace(fetchBytes(Context::background(), deadUrl, kMiB)); });
  for (std::thread& t : transfers) t.join();
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.path);
    EXPECT_ERROR(results[i], ErrorKind::Other, "запрос " + site.url(c.path) + c.reason);
    EXPECT_EQ(held[i], c.options.stallAfter >= 0 ? 1 : 0);
  }
  EXPECT_ERROR(*unreachable, ErrorKind::Other,
               "запрос " + deadUrl + ": не удалось подключиться за 15 с");
}

TEST(Transfer, ACrawlFailsAsTooSlowWhileASlowButMovingFileFinishes) {
  TransferLimits bounds;
  bounds.slowWindow = 300ms;
  bounds.minRate = 200 * 1024;
  const ContextPtr ctx = Context::withTransferLimits(Context::background(), bounds);
  test::TestSite site;
  // About 50 KiB/s, then about 3 MiB/s: both take longer than the window.
  site.serveFile("/crawl", FileOptions{.size = 100000, .trickle = 1024, .pause = 20ms});
  site.serveFile("/slow", FileOptions{.size = 1500000, .trickle = 65536, .pause = 20ms});

  auto crawl = fetchBytes(ctx, site.url("/crawl"), kMiB);
  EXPECT_ERROR(crawl, ErrorKind::Other,
               "запрос " + site.url("/crawl") + ": слишком медленно, меньше 200 КиБ/с за 0,3 с");

  test::TempDir dir;
  Status slow = downloadVerified(ctx, site.url("/slow"), dir.join("slow.bin"), "sha1", nullptr,
                                 *hashBytes("sha1", test::patternData(1500000)));
  ASSERT_OK(slow);
}

TEST(Transfer, ABodyWithoutALengthStopsAtTheCap) {
  TransferLimits bounds;
  bounds.unsizedCap = kMiB;
  const ContextPtr ctx = Context::withTransferLimits(Context::background(), bounds);
  test::TestSite site;
  site.serveFile("/endless.jar", FileOptions{.size = 3 * kMiB, .sizeless = true});
  site.serveFile("/small.jar", FileOptions{.size = kMiB, .sizeless = true});
  test::TempDir dir;

  Status endless =
      downloadVerified(ctx, site.url("/endless.jar"), dir.join("endless.jar"), "sha256", nullptr,
                       *hashBytes("sha256", test::patternData(3 * kMiB)));
  EXPECT_ERROR(
      endless, ErrorKind::Other,
      "запрос " + site.url("/endless.jar") + ": ответ без объявленного размера длиннее 1 МиБ");
  EXPECT_LT(site.bytesSent("/endless.jar"), 3 * kMiB);
  EXPECT_FALSE(dir.exists("endless.jar.part"));

  Status small = downloadVerified(ctx, site.url("/small.jar"), dir.join("small.jar"), "sha256",
                                  nullptr, *hashBytes("sha256", test::patternData(kMiB)));
  ASSERT_OK(small);
}

TEST(Transfer, ConnectingGivesUpAtTheBound) {
  TransferLimits bounds;
  bounds.connect = 300ms;
  const ContextPtr ctx = Context::withTransferLimits(Context::background(), bounds);
  test::FullListener dead;
  const std::string url = "http://127.0.0.1:" + std::to_string(dead.port()) + "/api/info";
  auto bytes = fetchBytes(ctx, url, kMiB);
  EXPECT_ERROR(bytes, ErrorKind::Other, "запрос " + url + ": не удалось подключиться за 0,3 с");
}

TEST(Transfer, ARedirectFromHttpsToHttpIsRefused) {
  test::TestSite secure(test::TestSite::Options{.https = true});
  test::TestSite plain;
  std::ifstream in(secure.caFile());
  trustExtraCA(std::string(std::istreambuf_iterator<char>(in), {}));
  plain.serve("/launcher.exe", "unsigned bytes");
  secure.redirect("/download/launcher.exe", plain.url("/launcher.exe"));
  secure.redirect("/hop", secure.localhostUrl("/download/launcher.exe"));
  for (std::string path : {"/download/launcher.exe", "/hop"}) {
    SCOPED_TRACE(path);
    auto bytes = fetchBytes(Context::background(), secure.url(path), kMiB);
    EXPECT_ERROR(bytes, ErrorKind::Other,
                 "запрос " + secure.url(path) +
                     ": сайт перенаправил с https на незащищённый http, переход отклонён");
  }
  EXPECT_EQ(plain.hits("/launcher.exe"), 0);
}

}  // namespace
}  // namespace tv
