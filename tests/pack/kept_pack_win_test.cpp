// An up-to-date start under Wine against the native tv-test-site, which
// serves its folder as a static web server does: WinHTTP asks for pack.toml
// alone, conditionally, and the kept copy stands for the 304.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/file.h"
#include "base/path.h"
#include "net/hash.h"
#include "net/http.h"
#include "pack/sync.h"
#include "support/site_file.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

// Publishes a one-file pack by writing it into the folder that a separately running test site
// serves, then syncs it twice with default options. The first run installs the pack and leaves a
// kept copy; the second must be up to date after a single request for pack.toml. The site runs in
// another process, so hit counts and request headers are read back from it over HTTP.
int siteHits(const test::SiteFile& site, const std::string& path) {
  auto text = fetchBytes(Context::background(), site.httpUrl("/hits?path=" + path), kMiB);
  // A failed fetch gives -1, which no real count can be; atoi turns text without a leading number
  // into 0.
  return text ? std::atoi(text->c_str()) : -1;
}

TEST(KeptPackOnWindows, AnUpToDateStartIsOneConditionalRequest) {
  const std::optional<test::SiteFile> site = test::readSiteFile();
  ASSERT_TRUE(site) << "TV_TEST_SITE_FILE names no running tv-test-site";
  // The process id gives each running test process its own folder, as they may share one site.
  const std::string name = "kept-" + std::to_string(GetCurrentProcessId());
  const std::string root = joinPath(site->filesDir, name);
  const std::string prefix = "/files/" + name + "/";
  const std::string body = "max-fps = 144\n";
  // The pack is built from the inside out: the index holds the digest of the file, and pack.toml
  // below holds the digest of the index, so a changed body changes both.
  const std::string index =
      "hash-format = \"sha256\"\n\n[[files]]\nfile = \"config/a.txt\"\n"
      "hash = \"" +
      *hashBytes("sha256", body) + "\"\n";
  ASSERT_OK(createDirs(joinPath(root, "config")));
  ASSERT_OK(writeFile(joinPath(root, "config/a.txt"), body));
  ASSERT_OK(writeFile(joinPath(root, "index.toml"), index));
  ASSERT_OK(writeFile(joinPath(root, "pack.toml"),
                      "version = \"1.0\"\n[index]\nfile = \"index.toml\"\nhash-format = "
                      "\"sha256\"\nhash = \"" +
                          *hashBytes("sha256", index) + "\"\n"));
  const std::string url = site->httpUrl(prefix + "pack.toml");

  test::TempDir dir;
  const std::string gameDir = dir.join("Игрок/minecraft");
  ASSERT_OK(SyncPack(Context::background(), url, gameDir, nullptr));
  // Taken after the first run, so that the differences below count the second run alone.
  const int packBefore = siteHits(*site, prefix + "pack.toml");
  const int indexBefore = siteHits(*site, prefix + "index.toml");

  Result<PackResult> again = SyncPack(Context::background(), url, gameDir, nullptr);
  ASSERT_OK(again);
  EXPECT_TRUE(again->UpToDate);
  EXPECT_EQ(again->Version, "1.0");
  EXPECT_EQ(siteHits(*site, prefix + "pack.toml") - packBefore, 1);
  EXPECT_EQ(siteHits(*site, prefix + "index.toml") - indexBefore, 0);
  auto asked =
      fetchBytes(Context::background(),
                 site->httpUrl("/header?path=" + prefix + "pack.toml&name=If-None-Match"), kMiB);
  ASSERT_OK(asked);
  EXPECT_FALSE(asked->empty()) << "pack.toml was asked for conditionally";

  // Goes from the inside out, so that config is empty by the time its turn comes.
  for (const char* file : {"config/a.txt", "config", "index.toml", "pack.toml", ""}) {
    (void)removePath(joinPath(root, file));
  }
}

}  // namespace
}  // namespace tv
