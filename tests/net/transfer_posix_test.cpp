// Every request is bounded by its progress, not by a total time: against a
// real test site that stalls, crawls, never stops or never answers.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>

#include "net/download.h"
#include "net/hash.h"
#include "net/http.h"
#include "net/http_trust.h"
#include "net/records.h"
#include "support/full_listener.h"
#include "support/short_limits.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/test_site.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using FileOptions = test::TestSite::FileOptions;

// Shortens only the idle bound; the other limits keep their defaults, so in these tests silence is
// what ends a transfer.
TransferLimits shortIdle() {
  TransferLimits limits;
  limits.idle = 300ms;
  return limits;
}

TEST(Transfer, EveryKindOfRequestThatGoesQuietFailsWithinTheBound) {
  // The requests below pass a plain background context, so the short bound reaches them through
  // this object, which has to live as long as they run.
  test::ShortLimits limits(shortIdle());
  test::TestSite site;
  site.handle("/api/status", [&site](const httplib::Request&, httplib::Response& res) {
    // Silence of 5 s against a bound of 0.3 s: the wait for the headers has to count as idle time
    // just as a pause in the body does.
    site.pauseUnlessStopping(5s);  // no headers either
    res.set_content("{}", "application/json");
  });
  site.stall("/pack/index.toml", 5000, 5s);
  site.serveFile("/mods/a.jar", FileOptions{.size = 300000, .faulty = 1, .stallAfter = 100000});
  const std::string quiet = ": сервер не присылает данных 0,3 с";

  ServerStatus status;
  Status record = getJSON(Context::background(), site.url("/api/status"), status);
  EXPECT_ERROR(record, ErrorKind::Other, "запрос " + site.url("/api/status") + quiet);

  auto document = fetchBytes(Context::background(), site.url("/pack/index.toml"), kMiB);
  EXPECT_ERROR(document, ErrorKind::Other, "запрос " + site.url("/pack/index.toml") + quiet);

  test::TempDir dir;
  const std::string want = *hashBytes("sha256", test::patternData(300000));
  Status first = downloadVerified(Context::background(), site.url("/mods/a.jar"), dir.join("a.jar"),
                                  "sha256", nullptr, want);
  EXPECT_ERROR(first, ErrorKind::Other, "запрос " + site.url("/mods/a.jar") + quiet);
  EXPECT_FALSE(dir.exists("a.jar"));
  // The bytes that arrived before the stall stay in the .part file, while the real name does not
  // exist until the content is complete and verified.
  EXPECT_EQ(dir.read("a.jar.part"), test::patternData(100000));

  // The next attempt asks for the rest and completes the file.
  Status second = downloadVerified(Context::background(), site.url("/mods/a.jar"),
                                   dir.join("a.jar"), "sha256", nullptr, want);
  ASSERT_OK(second);
  EXPECT_EQ(dir.read("a.jar"), test::patternData(300000));
  EXPECT_EQ(site.lastHeader("/mods/a.jar", "Range"), "bytes=100000-");
  // 100000 bytes in the first attempt and 200000 in the second, so the start of the file was not
  // sent again.
  EXPECT_EQ(site.bytesSent("/mods/a.jar"), 300000);
  EXPECT_FALSE(dir.exists("a.jar.part"));
  EXPECT_FALSE(dir.exists("a.jar.part.resume"));
}

TEST(Transfer, ACrawlFailsAsTooSlowWhileASlowButMovingFileFinishes) {
  TransferLimits bounds;
  bounds.slowWindow = 300ms;
  bounds.minRate = 200 * 1024;
  test::ShortLimits limits(bounds);
  test::TestSite site;
  // About 50 KiB/s, then about 3 MiB/s: both take longer than the window.
  site.serveFile("/crawl", FileOptions{.size = 100000, .trickle = 1024, .pause = 20ms});
  // 1500000 bytes in pieces of 65536 take 23 pauses of 20 ms, about 460 ms. That outlasts the 300
  // ms window, so the rate rule does get to judge this transfer and has to let it pass.
  site.serveFile("/slow", FileOptions{.size = 1500000, .trickle = 65536, .pause = 20ms});

  auto crawl = fetchBytes(Context::background(), site.url("/crawl"), kMiB);
  EXPECT_ERROR(crawl, ErrorKind::Other,
               "запрос " + site.url("/crawl") + ": слишком медленно, меньше 200 КиБ/с за 0,3 с");

  test::TempDir dir;
  Status slow = downloadVerified(Context::background(), site.url("/slow"), dir.join("slow.bin"),
                                 "sha1", nullptr, *hashBytes("sha1", test::patternData(1500000)));
  ASSERT_OK(slow);
}

TEST(Transfer, ABodyWithoutALengthStopsAtTheCap) {
  TransferLimits bounds;
  bounds.unsizedCap = kMiB;
  test::ShortLimits limits(bounds);
  test::TestSite site;
  site.serveFile("/endless.jar", FileOptions{.size = 3 * kMiB, .sizeless = true});
  // Exactly as long as the cap, which is therefore inclusive: only a body that goes beyond 1 MiB
  // is refused.
  site.serveFile("/small.jar", FileOptions{.size = kMiB, .sizeless = true});
  test::TempDir dir;

  Status endless =
      downloadVerified(Context::background(), site.url("/endless.jar"), dir.join("endless.jar"),
                       "sha256", nullptr, *hashBytes("sha256", test::patternData(3 * kMiB)));
  EXPECT_ERROR(
      endless, ErrorKind::Other,
      "запрос " + site.url("/endless.jar") + ": ответ без объявленного размера длиннее 1 МиБ");
  // Fewer than 3 MiB sent means the client broke the transfer off at the cap and did not read to
  // the end before complaining.
  EXPECT_LT(site.bytesSent("/endless.jar"), 3 * kMiB);
  // Nothing is kept for a later attempt, unlike after a stall.
  EXPECT_FALSE(dir.exists("endless.jar.part"));

  Status small =
      downloadVerified(Context::background(), site.url("/small.jar"), dir.join("small.jar"),
                       "sha256", nullptr, *hashBytes("sha256", test::patternData(kMiB)));
  ASSERT_OK(small);
}

TEST(Transfer, ConnectingGivesUpAtTheBound) {
  TransferLimits bounds;
  bounds.connect = 300ms;
  test::ShortLimits limits(bounds);
  // A closed port would refuse at once. This listener leaves the connection attempt pending, so
  // only the connect bound can end it.
  test::FullListener dead;
  const std::string url = "http://127.0.0.1:" + std::to_string(dead.port()) + "/api/info";
  auto bytes = fetchBytes(Context::background(), url, kMiB);
  EXPECT_ERROR(bytes, ErrorKind::Other, "запрос " + url + ": не удалось подключиться за 0,3 с");
}

TEST(Transfer, ARedirectFromHttpsToHttpIsRefused) {
  test::TestSite secure(test::TestSite::Options{.https = true});
  test::TestSite plain;
  std::ifstream in(secure.caFile());
  // Without this CA the TLS handshake itself would fail and the redirect would never be seen.
  trustExtraCA(std::string(std::istreambuf_iterator<char>(in), {}));
  plain.serve("/launcher.exe", "unsigned bytes");
  secure.redirect("/download/launcher.exe", plain.url("/launcher.exe"));
  // /hop first goes from https to https under another host name and only then to http, so the rule
  // has to hold at every step of a chain, not just the first.
  secure.redirect("/hop", secure.localhostUrl("/download/launcher.exe"));
  for (std::string path : {"/download/launcher.exe", "/hop"}) {
    SCOPED_TRACE(path);
    auto bytes = fetchBytes(Context::background(), secure.url(path), kMiB);
    EXPECT_ERROR(bytes, ErrorKind::Other,
                 "запрос " + secure.url(path) +
                     ": сайт перенаправил с https на незащищённый http, переход отклонён");
  }
  // The refusal has to come before the plain site is contacted: an error raised after the request
  // would already have sent it unencrypted.
  EXPECT_EQ(plain.hits("/launcher.exe"), 0);
}

}  // namespace
}  // namespace tv
