// The real client against nginx serving the demo site as static files, with
// the configuration an operator runs (tests/support/nginx_site.conf): what a
// first start and an up-to-date start ask of the site, and a download cut
// midway that the next run finishes with a byte range.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/site_poll.h"
#include "net/hash.h"
#include "net/http.h"
#include "net/records.h"
#include "pack/sync.h"
#include "support/nginx_site.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace tv {
namespace {

using test::NginxRequest;
using test::NginxSite;
using test::TempDir;

// The plain files and the mod the demo pack installs, by their site paths
// and where they land in the game folder.
struct Installed {
  const char* sitePath;
  const char* gamePath;
};
constexpr Installed kDemoFiles[] = {
    {"/pack/config/torvelund-client.toml", "config/torvelund-client.toml"},
    {"/pack/config/welcome.txt", "config/welcome.txt"},
    {"/pack/options-default.txt", "options.txt"},
    {"/pack/resourcepacks/torvelund-sky.txt", "resourcepacks/torvelund-sky.txt"},
    {"/files/airship-lamps-1.2.0.jar", "mods/airship-lamps-1.2.0.jar"},
};

std::vector<NginxRequest> requestsFor(const std::vector<NginxRequest>& all,
                                      const std::string& uri) {
  std::vector<NginxRequest> found;
  for (const NginxRequest& r : all) {
    if (r.uri == uri) found.push_back(r);
  }
  return found;
}

std::vector<NginxRequest> since(const std::vector<NginxRequest>& all, size_t from) {
  return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

// nginx serving the demo site exported for its own address.
class NginxDemoSite : public ::testing::Test {
 protected:
  void SetUp() override {
    site_ = std::make_unique<NginxSite>(NginxSite::Options{.root = root_.path()});
    ASSERT_TRUE(site_->running()) << site_->failure();
    const std::string command = std::string("'") + TV_DEMO_SITE_PROGRAM + "' export '" +
                                root_.path() + "' --base-url " + site_->url() + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  Result<PackResult> sync() {
    return SyncPack(Context::background(), site_->url("/pack/pack.toml"), game_.join("mc"),
                    [](const Progress&) {});
  }

  TempDir root_, game_;
  std::unique_ptr<NginxSite> site_;
};

TEST_F(NginxDemoSite, FirstSyncTakesEveryFileOnceAsStored) {
  auto result = sync();
  ASSERT_OK(result);
  EXPECT_EQ(result->Downloaded, 5);
  EXPECT_FALSE(result->UpToDate);
  for (const Installed& f : kDemoFiles) {
    SCOPED_TRACE(f.gamePath);
    const std::string served = root_.read(std::string(f.sitePath).substr(1));
    ASSERT_FALSE(served.empty());
    EXPECT_EQ(game_.read(std::string("mc/") + f.gamePath), served);
  }
  EXPECT_FALSE(game_.exists("mc/mods/server-watchdog-0.9.jar"));

  const std::vector<NginxRequest> all = site_->requests();
  for (const Installed& f : kDemoFiles) {
    SCOPED_TRACE(f.sitePath);
    const auto asked = requestsFor(all, f.sitePath);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].status, 200);
    // Byte for byte: the whole file, not compressed on the way.
    EXPECT_EQ(asked[0].bodyBytes,
              static_cast<int64_t>(root_.read(std::string(f.sitePath).substr(1)).size()));
    EXPECT_EQ(asked[0].contentEncoding, "");
  }
  for (const NginxRequest& r : all) {
    SCOPED_TRACE(r.uri);
    EXPECT_EQ(r.userAgent, userAgent());
    EXPECT_TRUE(r.status == 200 || r.status == 304) << r.status;
  }
}

TEST_F(NginxDemoSite, DocumentsComeCompressedPackFilesAsStored) {
  ASSERT_OK(sync());
  const std::vector<NginxRequest> all = site_->requests();
  for (const char* document : {"/pack/index.toml", "/pack/mods/airship-lamps.pw.toml",
                               "/pack/mods/server-watchdog.pw.toml"}) {
    SCOPED_TRACE(document);
    const auto asked = requestsFor(all, document);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].acceptEncoding.find("gzip"), std::string::npos) << asked[0].acceptEncoding;
    EXPECT_EQ(asked[0].contentEncoding, "gzip");
  }
  for (const Installed& f : kDemoFiles) {
    SCOPED_TRACE(f.sitePath);
    const auto asked = requestsFor(all, f.sitePath);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].acceptEncoding, "");
    EXPECT_EQ(asked[0].contentEncoding, "");
  }
}

TEST_F(NginxDemoSite, UpToDateStartIsOneSmallConditionalRequest) {
  ASSERT_OK(sync());
  const size_t before = site_->requests().size();

  auto again = sync();
  ASSERT_OK(again);
  EXPECT_TRUE(again->UpToDate);
  const std::vector<NginxRequest> second = since(site_->requests(), before);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].uri, "/pack/pack.toml");
  EXPECT_EQ(second[0].status, 304);
  EXPECT_FALSE(second[0].ifNoneMatch.empty());
  EXPECT_LE(second[0].bytesSent, 2048);
}

// The demo tree with one plain file changed, exported over the served one.
TEST_F(NginxDemoSite, ChangedPackIsTakenAfterAnUpToDateStart) {
  ASSERT_OK(sync());
  ASSERT_OK(sync());
  TempDir tree;
  std::filesystem::copy(TV_DEMO_TREE, tree.path(), std::filesystem::copy_options::recursive);
  const std::string sky = "pack/resourcepacks/torvelund-sky.txt";
  const std::string changed = tree.read(sky) + "A new star.\n";
  tree.write(sky, changed);
  const std::string command = std::string("'") + TV_DEMO_SITE_PROGRAM + "' export '" +
                              root_.path() + "' --root '" + tree.path() + "' --base-url " +
                              site_->url() + " >/dev/null";
  const std::filesystem::path packFile = root_.join("pack/pack.toml");
  const auto published = std::filesystem::last_write_time(packFile);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // nginx's validators are the file's size and its time in whole seconds:
  // the new pack.toml (of the same size) is published a second later, as
  // an operator's next publication is.
  std::filesystem::last_write_time(packFile, published + std::chrono::seconds(1));
  const size_t before = site_->requests().size();

  auto result = sync();
  ASSERT_OK(result);
  EXPECT_FALSE(result->UpToDate);
  EXPECT_EQ(result->Downloaded, 1);
  EXPECT_EQ(game_.read("mc/resourcepacks/torvelund-sky.txt"), changed);
  std::vector<std::string> asked;
  for (const NginxRequest& r : since(site_->requests(), before)) {
    asked.push_back(r.uri + " " + std::to_string(r.status));
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"/pack/pack.toml 200", "/pack/index.toml 200",
                                             "/pack/resourcepacks/torvelund-sky.txt 200"}));
}

TEST_F(NginxDemoSite, RecordsReadAsTheyAreServed) {
  ServerStatus status;
  ASSERT_OK(getJSON(Context::background(), site_->url("/api/status"), status));
  EXPECT_TRUE(status.Online);
  EXPECT_EQ(status.Players, 3);
  EXPECT_EQ(status.Max, 20);
  ServerInfo info;
  ASSERT_OK(getJSON(Context::background(), site_->url("/api/info"), info));
  EXPECT_FALSE(info.Address.empty());
  auto news = FetchNews(Context::background(), site_->url());
  ASSERT_OK(news);
  EXPECT_FALSE(news->empty());
}

// A pack of one large file on nginx, which sends the first MiB of any
// answer at once and the rest slowly, so that a cut lands inside the file.
class NginxCutDownload : public ::testing::Test {
 protected:
  static constexpr int64_t kSize = 2 * 1048576;
  static constexpr int64_t kCutAfter = 1048576;

  void SetUp() override {
    site_ = std::make_unique<NginxSite>(NginxSite::Options{
        .root = root_.path(), .serverDirectives = "limit_rate_after 1m; limit_rate 128k;"});
    ASSERT_TRUE(site_->running()) << site_->failure();
    body_ = test::patternData(kSize);
    root_.write("pack/resourcepacks/big.zip", body_);
    auto fileHash = hashBytes("sha256", body_);
    ASSERT_OK(fileHash);
    const std::string index =
        "hash-format = \"sha256\"\n\n[[files]]\nfile = "
        "\"resourcepacks/big.zip\"\nhash = \"" +
        *fileHash + "\"\n";
    root_.write("pack/index.toml", index);
    auto indexHash = hashBytes("sha256", index);
    ASSERT_OK(indexHash);
    root_.write("pack/pack.toml",
                "name = \"Torvelund\"\nversion = \"1.0\"\n[index]\nfile = \"index.toml\"\n"
                "hash-format = \"sha256\"\nhash = \"" +
                    *indexHash + "\"\n[versions]\nminecraft = \"1.21.1\"\n");
  }

  TempDir root_, game_;
  std::string body_;
  std::unique_ptr<NginxSite> site_;
};

TEST_F(NginxCutDownload, NextAttemptAsksOnlyForTheRest) {
  SyncOptions options;
  options.retryStep = std::chrono::milliseconds(1);
  // Once the first MiB is in, the download waits while the site restarts
  // (from this thread, which started it), so its connection is gone when
  // it reads on: that attempt breaks off and the next one continues.
  std::mutex mu;
  std::condition_variable changed;
  bool cutAsked = false, restarted = false, finished = false;
  auto cutting = [&](const Progress& p) {
    if (p.BytesDone < kCutAfter) return;
    std::unique_lock lock(mu);
    if (cutAsked) return;
    cutAsked = true;
    changed.notify_all();
    changed.wait(lock, [&] { return restarted; });
  };
  Result<PackResult> result = Error("not run");
  std::thread run([&] {
    result = SyncPack(Context::background(), site_->url("/pack/pack.toml"), game_.join("mc"),
                      cutting, options);
    std::lock_guard lock(mu);
    finished = true;
    changed.notify_all();
  });
  size_t before = 0;
  bool cut = false;
  {
    std::unique_lock lock(mu);
    changed.wait(lock, [&] { return cutAsked || finished; });
    cut = cutAsked;
  }
  if (cut) {
    site_->stop();
    before = site_->requests().size();
    EXPECT_TRUE(site_->start()) << site_->failure();
    std::lock_guard lock(mu);
    restarted = true;
    changed.notify_all();
  }
  run.join();
  ASSERT_TRUE(cut) << "the download was never cut";
  ASSERT_OK(result);
  EXPECT_EQ(result->Downloaded, 1);
  EXPECT_EQ(game_.read("mc/resourcepacks/big.zip"), body_);

  const auto asked = requestsFor(since(site_->requests(), before), "/pack/resourcepacks/big.zip");
  ASSERT_EQ(asked.size(), 1u);
  const NginxRequest& rest = asked[0];
  EXPECT_EQ(rest.status, 206);
  ASSERT_TRUE(rest.range.starts_with("bytes=")) << rest.range;
  const int64_t kept = std::atoll(rest.range.c_str() + 6);
  EXPECT_GE(kept, kCutAfter);
  EXPECT_LT(kept, kSize);
  EXPECT_EQ(rest.bodyBytes, kSize - kept);
  // The same file still: the validator of the first answer came back.
  EXPECT_FALSE(rest.ifRange.empty());
}

}  // namespace
}  // namespace tv
