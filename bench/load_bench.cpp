// The load that starts put on the site: requests and bytes served, counted at
// nginx from its access log, for a generated 3,000-entry pack served as
// static files with the operator's configuration
// (tests/support/nginx_site.conf), synchronised by the real client:
//   fresh install    an empty game folder
//   up to date       nothing changed since the last run
//   one file changed one plain file of the pack has new content
// The pack is signed, as a release launcher expects; one more up-to-date row
// is taken by a launcher that trusts packs unsigned. The last lines are the
// day of 10,000 players starting three times with the pack unchanged.
// Usage: load_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/text.h"
#include "bench_pack.h"
#include "net/hash.h"
#include "net/signature.h"
#include "pack/sync.h"
#include "support/nginx_site.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/test_signer.h"

namespace {

using tv::bench::fail;
using tv::bench::must;
using tv::bench::sha;
using tv::test::NginxRequest;
using tv::test::NginxSite;
using tv::test::TempDir;

constexpr int kPlainFiles = 2600;
constexpr int kMods = 400;
constexpr int64_t kPlayers = 10000;
constexpr int64_t kStartsPerDay = 3;

// The generated pack, written into the site's folder. Names and sizes are
// shaped like a real pack's: configuration files of a few KiB in folders
// named after their mods, mods of some tens of KiB behind metafiles.
class GeneratedPack {
 public:
  GeneratedPack(TempDir& root, std::string origin, const tv::test::TestKey& key)
      : root_(root), origin_(std::move(origin)), key_(key) {
    for (int i = 0; i < kPlainFiles; ++i) {
      const std::string file =
          tv::format("config/examplemod-%02d/examplemod-client-settings-%04d.toml", i % 40, i);
      plain_[file] = tv::test::patternData(1024 + (i * 37) % 3072, static_cast<uint64_t>(i) << 20);
    }
    for (int i = 0; i < kMods; ++i) {
      const std::string name = tv::format("examplemod-%03d-neoforge-1.21.1-2.4.%d.jar", i, i % 10);
      const std::string body = tv::test::patternData(
          32768 + (i * 997) % 65536, (static_cast<uint64_t>(i) << 20) + (1ull << 40));
      root_.write("files/" + name, body);
      const std::string doc = "name = \"Example Mod " + std::to_string(i) + "\"\nfilename = \"" +
                              name + "\"\nside = \"both\"\n\n[download]\nurl = \"" + origin_ +
                              "/files/" + name + "\"\nhash-format = \"sha1\"\nhash = \"" +
                              sha("sha1", body) + "\"\nmode = \"url\"\n";
      const std::string key = tv::format("mods/examplemod-%03d-neoforge.pw.toml", i);
      root_.write("pack/" + key, doc);
      metaHashes_[key] = sha("sha256", doc);
    }
  }

  void change(const std::string& file) { plain_[file] += "# changed\n"; }
  std::string firstPlainFile() const { return plain_.begin()->first; }

  // Writes the plain files, index.toml, pack.toml and its signature.
  // nginx's validators are a file's size and its time in whole seconds, and
  // a new pack.toml is as long as the last: each is written in a second of
  // its own, or a start would be answered 304 for the new one.
  void publish(int64_t signedAt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    std::string index = "hash-format = \"sha256\"\n";
    for (const auto& [file, body] : plain_) {
      root_.write("pack/" + file, body);
      index += "\n[[files]]\nfile = \"" + file + "\"\nhash = \"" + sha("sha256", body) + "\"\n";
    }
    for (const auto& [file, hash] : metaHashes_) {
      index += "\n[[files]]\nfile = \"" + file + "\"\nhash = \"" + hash + "\"\nmetafile = true\n";
    }
    root_.write("pack/index.toml", index);
    indexBytes_ = static_cast<int64_t>(index.size());
    const std::string pack =
        "name = \"Torvelund\"\nversion = \"" + std::to_string(signedAt) +
        "\"\n\n[index]\nfile = \"index.toml\"\nhash-format = \"sha256\"\nhash = \"" +
        sha("sha256", index) + "\"\n\n[versions]\nminecraft = \"1.21.1\"\nneoforge = \"21.1.77\"\n";
    root_.write("pack/pack.toml", pack);
    root_.write("pack/pack.toml.sig", key_.packSignature(pack, signedAt));
  }
  int64_t indexBytes() const { return indexBytes_; }

 private:
  TempDir& root_;
  const std::string origin_;
  const tv::test::TestKey& key_;
  std::map<std::string, std::string> plain_;
  std::map<std::string, std::string> metaHashes_;
  int64_t indexBytes_ = 0;
};

struct Row {
  std::string name;
  std::vector<NginxRequest> requests;
};

// The requests a run made, counted at the site.
Row measure(NginxSite& site, const std::string& name, const std::function<void()>& run) {
  const size_t before = site.requests().size();
  run();
  std::vector<NginxRequest> all = site.requests();
  return Row{name, {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()}};
}

std::string kindOf(const std::string& uri) {
  if (uri == "/pack/pack.toml" || uri == "/pack/pack.toml.sig" || uri == "/pack/index.toml")
    return uri.substr(6);
  if (uri.ends_with(".pw.toml")) return "metafiles";
  return "files";
}

void print(const Row& row) {
  std::map<std::string, tv::test::SiteLoad> kinds;
  std::map<std::string, std::string> statuses;
  for (const NginxRequest& r : row.requests) {
    auto& k = kinds[kindOf(r.uri)];
    ++k.requests;
    k.bytes += r.bytesSent;
    std::string& s = statuses[kindOf(r.uri)];
    const std::string code = std::to_string(r.status) + (r.contentEncoding.empty() ? "" : " gzip");
    if (s.find(code) == std::string::npos) s += (s.empty() ? "" : ", ") + code;
  }
  const tv::test::SiteLoad total = tv::test::siteLoad(row.requests);
  std::printf("%-32s %6d requests %12lld bytes\n", row.name.c_str(), total.requests,
              static_cast<long long>(total.bytes));
  for (const auto& [kind, load] : kinds) {
    std::printf("    %-28s %6d requests %12lld bytes  (%s)\n", kind.c_str(), load.requests,
                static_cast<long long>(load.bytes), statuses[kind].c_str());
  }
}

}  // namespace

int main() {
  TempDir root, games;
  NginxSite site(NginxSite::Options{.root = root.path()});
  if (!site.running()) fail(site.failure());
  tv::test::TestKey key;
  GeneratedPack pack(root, site.url(), key);
  int64_t signedAt = static_cast<int64_t>(std::time(nullptr)) - 3600;
  pack.publish(signedAt);

  const std::string packURL = site.url("/pack/pack.toml");
  const std::string game = games.join("minecraft");
  tv::SyncOptions signedOptions;
  signedOptions.trust.keys = must(tv::parseSigningKeys(key.publicKey()), "public key");
  signedOptions.trust.signedFile = games.join("pack-signed.txt");
  auto sync = [&](const std::string& folder, const tv::SyncOptions& options) {
    return must(
        tv::SyncPack(
            tv::Context::background(), packURL, folder, [](const tv::Progress&) {}, options),
        "sync");
  };

  std::vector<Row> rows;
  rows.push_back(measure(site, "fresh install", [&] {
    if (sync(game, signedOptions).Downloaded != kPlainFiles + kMods)
      fail("fresh install incomplete");
  }));
  rows.push_back(measure(site, "up to date", [&] {
    if (!sync(game, signedOptions).UpToDate) fail("not up to date");
  }));
  pack.change(pack.firstPlainFile());
  pack.publish(++signedAt);
  rows.push_back(measure(site, "one file changed", [&] {
    if (sync(game, signedOptions).Downloaded != 1) fail("not one file downloaded");
  }));
  rows.push_back(measure(site, "up to date again", [&] {
    if (!sync(game, signedOptions).UpToDate) fail("not up to date");
  }));
  // A launcher built without a key: the same game folder, no signature asked for.
  rows.push_back(measure(site, "up to date, unsigned launcher", [&] {
    if (!sync(game, tv::SyncOptions{}).UpToDate) fail("not up to date");
  }));

  std::printf("pack: %d entries (%d plain files, %d metafiles), index.toml %lld bytes\n\n",
              kPlainFiles + kMods, kPlainFiles, kMods, static_cast<long long>(pack.indexBytes()));
  for (const Row& row : rows) print(row);

  const tv::test::SiteLoad upToDate = tv::test::siteLoad(rows[1].requests);
  const double daily = static_cast<double>(upToDate.bytes * kPlayers * kStartsPerDay);
  std::printf(
      "\n%lld players x %lld starts a day, pack unchanged: %lld requests, %.1f MB a day "
      "(target: 1 request and <= 2048 bytes a start, < 100 MB a day)\n",
      static_cast<long long>(kPlayers), static_cast<long long>(kStartsPerDay),
      static_cast<long long>(upToDate.requests * kPlayers * kStartsPerDay), daily / 1e6);
  return 0;
}
