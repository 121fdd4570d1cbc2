// Files from CurseForge against the stand-in API and download host (the
// tests' StandInCurseForge on loopback sites): what resolving a pack's
// CurseForge files costs next to downloading them. Each round, in turn:
//   resolve   fetchCurseForgeFiles for 1,000 file ids: requests and time;
//   cf sync   SyncPack of a pack of those 1,000 files as the pack tool writes
//             them (ids and a SHA-1, no address) into an empty folder, so
//             that it resolves and downloads them: requests and time;
//   url sync  SyncPack of the same 1,000 files as metafiles with their
//             addresses, from the same host, into an empty folder: the
//             download alone.
// Then the same resolution for 3,103 ids (the size of a large public pack,
// of which the stand-in knows 1,000): its requests and time.
// A sync that waits about a second more than its neighbours lost a connection
// at a test site's listen queue (cpp-httplib listens with a backlog of 5) and
// waited for the kernel's second SYN: each round prints the kernel's count of
// such drops during it (TcpExt ListenOverflows), so those rounds can be told.
// Usage: curseforge_bench [rounds]   (default 11)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/context.h"
#include "bench_pack.h"
#include "pack/curseforge_api.h"
#include "pack/sync.h"
#include "rounds.h"
#include "support/curseforge_stand_in.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/test_site.h"

namespace {

using tv::bench::must;
using tv::bench::sha;
using tv::bench::timeIt;
using tv::test::StandInCurseForge;
using tv::test::TestSite;

constexpr int kFiles = 1000;
constexpr int64_t kFileSize = 64 * 1024;
constexpr int64_t kFirstId = 5000000;
constexpr int kLargePack = 3103;

// The kernel's count of connections dropped at full listen queues.
long listenOverflows() {
  std::ifstream in("/proc/net/netstat");
  std::string names, values;
  while (std::getline(in, names) && std::getline(in, values)) {
    if (names.rfind("TcpExt:", 0) != 0) continue;
    std::istringstream n(names), v(values);
    std::string name, value;
    while (n >> name && v >> value) {
      if (name == "ListenOverflows") return std::atol(value.c_str());
    }
  }
  return 0;
}

std::string fileName(int n) { return "mod-" + std::to_string(n) + ".jar"; }

// Every file's own bytes: the pattern, with its number in front.
std::string fileBody(int n) {
  std::string body = tv::test::patternData(kFileSize);
  const std::string mark = std::to_string(n) + ":";
  body.replace(0, mark.size(), mark);
  return body;
}

std::string indexEntry(TestSite& site, const std::string& key, const std::string& doc) {
  site.serve("/pack/" + key, doc);
  return "[[files]]\nfile = \"" + key + "\"\nhash = \"" + sha("sha256", doc) +
         "\"\nmetafile = true\n";
}

struct Figures {
  std::vector<double> resolve, cfSync, urlSync;
  std::vector<int> resolveRequests, cfSyncRequests;
  std::vector<long> drops;  // connections dropped at a listen queue in the round
};

void printRounds(const Figures& f) {
  std::printf(
      "%d CurseForge files of %lld KiB: resolution against the download of the same files\n",
      kFiles, static_cast<long long>(kFileSize / 1024));
  std::printf("  %5s %12s %9s %12s %9s %12s %14s %6s\n", "round", "resolve ms", "requests",
              "cf sync ms", "requests", "url sync ms", "cf - url ms", "drops");
  for (size_t i = 0; i < f.resolve.size(); ++i) {
    std::printf("  %5zu %12.1f %9d %12.1f %9d %12.1f %14.1f %6ld\n", i + 1, f.resolve[i] * 1e3,
                f.resolveRequests[i], f.cfSync[i] * 1e3, f.cfSyncRequests[i], f.urlSync[i] * 1e3,
                (f.cfSync[i] - f.urlSync[i]) * 1e3, f.drops[i]);
  }
  std::vector<double> gaps;
  for (size_t i = 0; i < f.resolve.size(); ++i) gaps.push_back(f.cfSync[i] - f.urlSync[i]);
  std::printf("  %5s %12.1f %9s %12.1f %9s %12.1f %14.1f\n", "median",
              tv::bench::median(f.resolve) * 1e3, "", tv::bench::median(f.cfSync) * 1e3, "",
              tv::bench::median(f.urlSync) * 1e3, tv::bench::median(gaps) * 1e3);
  Figures clean;
  std::vector<double> cleanGaps;
  for (size_t i = 0; i < f.resolve.size(); ++i) {
    if (f.drops[i] != 0) continue;
    clean.resolve.push_back(f.resolve[i]);
    clean.cfSync.push_back(f.cfSync[i]);
    clean.urlSync.push_back(f.urlSync[i]);
    cleanGaps.push_back(gaps[i]);
  }
  std::printf("  %5s %12.1f %9s %12.1f %9s %12.1f %14.1f   (the %zu rounds without a drop)\n",
              "median", tv::bench::median(clean.resolve) * 1e3, "",
              tv::bench::median(clean.cfSync) * 1e3, "", tv::bench::median(clean.urlSync) * 1e3,
              tv::bench::median(cleanGaps) * 1e3, clean.resolve.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  TestSite api;
  TestSite cdn;
  TestSite packSite;
  StandInCurseForge curseforge(api, cdn);
  const tv::CurseForgeAccess access{tv::test::kStandInCurseForgeKey, curseforge.apiURL(),
                                    curseforge.cdnHost()};

  std::string cfIndex = "hash-format = \"sha256\"\n";
  std::string urlIndex = cfIndex;
  std::vector<int64_t> ids;
  TestSite urlPackSite;
  for (int n = 0; n < kFiles; ++n) {
    const int64_t id = kFirstId + n;
    ids.push_back(id);
    std::string body = fileBody(n);
    const std::string sha1 = sha("sha1", body);
    // The same bytes without the key, for the pack that names its addresses.
    const std::string urlPath = "/plain/" + fileName(n);
    cdn.handle(urlPath, [shared = std::make_shared<const std::string>(body)](
                            const httplib::Request&, httplib::Response& res) {
      res.set_content(*shared, "application/java-archive");
    });
    curseforge.add({.id = id, .modId = id / 10, .fileName = fileName(n), .body = std::move(body)});
    const std::string head =
        "name = \"" + fileName(n) + "\"\nfilename = \"" + fileName(n) + "\"\nside = \"both\"\n\n";
    cfIndex +=
        indexEntry(packSite, "mods/" + fileName(n) + ".pw.toml",
                   head + "[download]\nhash-format = \"sha1\"\nhash = \"" + sha1 +
                       "\"\nmode = \"metadata:curseforge\"\n\n[update]\n"
                       "[update.curseforge]\nfile-id = " +
                       std::to_string(id) + "\nproject-id = " + std::to_string(id / 10) + "\n");
    urlIndex += indexEntry(urlPackSite, "mods/" + fileName(n) + ".pw.toml",
                           head + "[download]\nurl = \"" + cdn.url(urlPath) +
                               "\"\nhash-format = \"sha1\"\nhash = \"" + sha1 + "\"\n");
  }
  const std::string cfPack = tv::bench::servePack(packSite, "curseforge", cfIndex);
  const std::string urlPack = tv::bench::servePack(urlPackSite, "urls", urlIndex);

  tv::test::TempDir dir;
  const tv::SyncOptions options{.curseforge = access};
  Figures f;
  for (int round = 0; round < rounds; ++round) {
    const long dropsBefore = listenOverflows();
    int before = curseforge.apiRequests();
    f.resolve.push_back(timeIt([&] {
      auto found =
          must(tv::fetchCurseForgeFiles(tv::Context::background(), access, ids), "resolve");
      if (found.size() != ids.size()) tv::bench::fail("the stand-in did not know every file");
    }));
    f.resolveRequests.push_back(curseforge.apiRequests() - before);

    const std::string urlGame = dir.join("url");
    tv::bench::emptyFolder(urlGame);
    f.urlSync.push_back(timeIt([&] {
      must(tv::SyncPack(tv::Context::background(), urlPack, urlGame, nullptr, options), "url sync");
    }));

    const std::string cfGame = dir.join("cf");
    tv::bench::emptyFolder(cfGame);
    before = curseforge.apiRequests();
    f.cfSync.push_back(timeIt([&] {
      must(tv::SyncPack(tv::Context::background(), cfPack, cfGame, nullptr, options), "cf sync");
    }));
    f.cfSyncRequests.push_back(curseforge.apiRequests() - before);
    f.drops.push_back(listenOverflows() - dropsBefore);
  }
  printRounds(f);

  std::vector<int64_t> large = ids;
  for (int64_t id = kFirstId + kFiles; large.size() < kLargePack; ++id) large.push_back(id);
  const int before = curseforge.apiRequests();
  const double seconds = timeIt([&] {
    must(tv::fetchCurseForgeFiles(tv::Context::background(), access, large), "resolve large");
  });
  std::printf("resolution of %d ids (%d known): %d requests, %.1f ms\n", kLargePack, kFiles,
              curseforge.apiRequests() - before, seconds * 1e3);
  return 0;
}
