// The starts after the first install, over a player's line: the real-pack
// shape (make_pack.py) served by nginx with the site's configuration,
// installed once, then in every round the site publishes a new version of
// one mod (its file, its metafile, index.toml and pack.toml change) and the
// native client updates to it (SyncPack into the installed folder), then
// starts again with nothing changed. The rounds take turns between the two
// versions of the mod. Printed: each start's time in round trips of the
// line, and the update against its target (3 round trips plus the changed
// documents' and the mod's bytes at the line's bandwidth) and against the
// chain it cannot shorten (pack.toml, index.toml, the metafile and the mod,
// each named by the one before: 4 round trips plus the same bytes).
// Usage: update_bench [rounds] [round trip in ms] [Mbit/s]   (default 5 rounds at 50 ms / 100)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/file.h"
#include "base/text.h"
#include "bench_pack.h"
#include "line_proxy.h"
#include "pack/sync.h"
#include "rounds.h"
#include "support/nginx_site.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tv::bench::fail;
using tv::bench::Line;
using tv::bench::LineSim;
using tv::bench::median;
using tv::bench::must;
using tv::bench::sha;
using tv::bench::timeIt;

// The mod whose version changes, and its two file names.
constexpr const char* kMetafile = "pack/mods/mod100.pw.toml";
constexpr const char* kOldName = "mod100-1.0.jar";
constexpr const char* kNewName = "mod100-1.1.jar";

// What the site publishes for one version of the mod.
struct Version {
  std::string pack, index, metafile;
  int64_t bytes = 0;  // of the documents and the mod's file
};

std::string replaced(const std::string& text, const std::string& from, const std::string& to) {
  const std::string out = tv::replaceAll(text, from, to);
  if (out == text) fail("no " + from + " to replace");
  return out;
}

// The second version, from the first as make_pack.py wrote it: a new file
// of the same size for the mod, and the digests that name it up the chain.
Version secondVersion(const std::string& site, const Version& first) {
  std::string mod = must(tv::readFile(site + "/files/" + kOldName), "the mod");
  for (char& c : mod) c = static_cast<char>(c ^ 0x5a);
  must(tv::writeFile(site + "/files/" + kNewName, mod), "the new mod");
  Version second;
  const std::string oldDigest =
      sha("sha512", must(tv::readFile(site + "/files/" + kOldName), "the mod"));
  second.metafile =
      replaced(replaced(first.metafile, kOldName, kNewName), oldDigest, sha("sha512", mod));
  second.index =
      replaced(first.index, sha("sha256", first.metafile), sha("sha256", second.metafile));
  second.pack =
      replaced(replaced(first.pack, sha("sha256", first.index), sha("sha256", second.index)),
               "1.0-bench", "1.1-bench");
  second.bytes = static_cast<int64_t>(second.pack.size() + second.index.size() +
                                      second.metafile.size() + mod.size());
  return second;
}

// nginx's validators are the file's size and its time in whole seconds,
// and both versions are of one size: each is written in a second of its own.
void publish(const std::string& site, const Version& version) {
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  must(tv::writeFile(site + "/pack/pack.toml", version.pack), "pack.toml");
  must(tv::writeFile(site + "/pack/index.toml", version.index), "index.toml");
  must(tv::writeFile(site + "/" + kMetafile, version.metafile), "the metafile");
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const Line line{argc > 2 ? std::atof(argv[2]) : 50, argc > 3 ? std::atof(argv[3]) : 100};
  const std::string makePack =
      (fs::path(__FILE__).parent_path() / "wine" / "make_pack.py").string();
  const std::string sim = tv::bench::lineSimProgram();

  tv::test::TempDir work;
  const std::string site = work.join("site");
  fs::create_directories(site);
  tv::test::NginxSite nginx(tv::test::NginxSite::Options{.root = site});
  if (!nginx.running()) fail("nginx: " + nginx.failure());
  const int port = tv::bench::freePort();
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);
  if (std::system(
          ("python3 '" + makePack + "' '" + site + "' '" + origin + "' >/dev/null").c_str()) != 0)
    fail("make_pack.py failed");

  Version first;
  first.pack = must(tv::readFile(site + "/pack/pack.toml"), "pack.toml");
  first.index = must(tv::readFile(site + "/pack/index.toml"), "index.toml");
  first.metafile = must(tv::readFile(site + "/" + kMetafile), "the metafile");
  first.bytes =
      static_cast<int64_t>(first.pack.size() + first.index.size() + first.metafile.size()) +
      static_cast<int64_t>(fs::file_size(site + "/files/" + kOldName));
  const Version second = secondVersion(site, first);

  const std::string packURL = origin + "/pack/pack.toml";
  const std::string game = work.join("game");
  auto sync = [&](const char* what) {
    auto got = tv::SyncPack(tv::Context::background(), packURL, game, nullptr);
    if (!got.ok()) fail(std::string(what) + ": " + got.error().message());
    return *got;
  };
  {
    // The first install is not what is measured: it takes a line without delay.
    const LineSim fast(sim, nginx.port(), port, Line{0, 100000});
    sync("first install");
  }

  const LineSim proxy(sim, nginx.port(), port, line);
  const double rtt = line.rttMs / 1000;
  std::printf("%.0f ms / %.0f Mbit/s; nginx with the site's configuration, keep-alive\n",
              line.rttMs, line.mbit);
  std::printf("%-6s %9s %8s %9s %9s %13s %8s\n", "round", "update s", "÷ RTT", "÷ target",
              "÷ chain", "up-to-date s", "÷ RTT");
  std::vector<double> updates, limits, chains, upToDates;
  for (int r = 1; r <= rounds; ++r) {
    const Version& next = r % 2 ? second : first;
    publish(site, next);
    const double bytesTime = static_cast<double>(next.bytes) * 8 / (line.mbit * 1e6);
    const double limit = 3 * rtt + bytesTime;
    const double chain = 4 * rtt + bytesTime;
    const double update = timeIt([&] {
      const tv::PackResult got = sync("update");
      if (got.Downloaded != 1)
        fail(tv::format("the update downloaded %d files and removed %d", got.Downloaded,
                        got.Removed));
    });
    const double upToDate = timeIt([&] {
      if (!sync("up-to-date start").UpToDate) fail("the start after the update was not up to date");
    });
    updates.push_back(update);
    limits.push_back(update / limit);
    chains.push_back(update / chain);
    upToDates.push_back(upToDate);
    std::printf("%-6d %9.3f %8.1f %9.2f %9.2f %13.3f %8.1f\n", r, update, update / rtt,
                update / limit, update / chain, upToDate, upToDate / rtt);
    std::fflush(stdout);
  }
  std::printf("%-6s %9.3f %8.1f %9.2f %9.2f %13.3f %8.1f   (target: <= 1.0)\n", "median",
              median(updates), median(updates) / rtt, median(limits), median(chains),
              median(upToDates), median(upToDates) / rtt);
  std::printf("the mod: %.0f KiB; its documents and file %.0f KiB\n",
              static_cast<double>(fs::file_size(site + "/files/" + kOldName)) / 1024,
              static_cast<double>(first.bytes) / 1024);
  return 0;
}
