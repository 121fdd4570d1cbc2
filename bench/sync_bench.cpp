// The pack synchronisation against floors that do the same work with the
// same parallelism, over loopback with the real client and a real local site:
//   up-to-date  a 3,000-entry pack (400 metafiles) that needs nothing, against
//               ours' one request (pack.toml), the state file's
//               records picked out of its text and every file's size and time
//               compared from as many threads as the quick test uses;
//   full        300 files of 1 MiB into an empty folder, against as many curl
//               processes as ours runs downloads, sharing the same files out;
//   full-mixed  the same with 300 files of 200-600 KiB;
//   reverify    1 GiB of mods in place with the state file lost, against
//               xargs -P16 openssl dgst -sha1 of the same files (as many
//               processes as ours has metafile tasks); also the peak
//               memory of that run, measured in a child process of its own.
// Every round of each is printed with its ratio (ours / floor), then the
// medians.
// Usage: sync_bench [up-to-date] [full] [full-mixed] [reverify]   (all when none is named)
//        sync_bench --sync-once <pack url> <game folder> <peak file>   (the child,
//        which writes its peak resident memory, VmHWM in KiB, to the peak file)
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>  // sync: this benchmark runs on Linux only

#include "base/context.h"
#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "bench_pack.h"
#include "net/hash.h"
#include "net/http.h"
#include "pack/download_phase.h"
#include "pack/meta_phase.h"
#include "pack/state.h"
#include "pack/sync.h"
#include "rounds.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/test_site.h"

namespace {

using namespace std::chrono_literals;
using tv::bench::fail;
using tv::bench::must;
using tv::bench::Rounds;
using tv::bench::sha;
using tv::bench::timeIt;
using tv::test::TempDir;
using tv::test::TestSite;

tv::Result<tv::PackResult> syncOnce(const std::string& url, const std::string& dir) {
  return tv::SyncPack(tv::Context::background(), url, dir, nullptr);
}

void writeFileOrDie(const std::string& path, std::string_view data) {
  auto made = tv::createDirs(tv::parentPath(path));
  if (!made.ok()) fail(made.error().message());
  auto s = tv::writeFile(path, data);
  if (!s.ok()) fail(s.error().message());
}

// index.toml and pack.toml over the entries; pack.toml's address.
std::string publish(TestSite& site, const std::string& entries) {
  return tv::bench::servePack(site, "bench", "hash-format = \"sha256\"\n" + entries);
}

std::string plainEntry(const std::string& file, const std::string& hash) {
  return "[[files]]\nfile = \"" + file + "\"\nhash = \"" + hash + "\"\n";
}

std::string metaEntry(TestSite& site, const std::string& key, const std::string& filename,
                      const std::string& realURL, const std::string& sha1) {
  const std::string doc = "name = \"" + filename + "\"\nfilename = \"" + filename +
                          "\"\nside = \"both\"\n[download]\nurl = \"" + realURL +
                          "\"\nhash-format = \"sha1\"\nhash = \"" + sha1 + "\"\n";
  site.serve("/pack/" + key, doc);
  return "[[files]]\nfile = \"" + key + "\"\nhash = \"" + sha("sha256", doc) +
         "\"\nmetafile = true\n";
}

// Calls look(i) for i in [0, count) from `threads` threads, each taking
// every threads-th index.
void onThreads(unsigned threads, size_t count, const std::function<void(size_t)>& look) {
  std::vector<std::thread> helpers;
  helpers.reserve(threads);
  for (unsigned t = 0; t < threads; ++t) {
    helpers.emplace_back([&, t] {
      for (size_t i = t; i < count; i += threads) look(i);
    });
  }
  for (auto& helper : helpers) helper.join();
}

void upToDate() {
  TestSite site(TestSite::Options{.https = false, .keepAlive = false});
  TempDir dir;
  const std::string game = dir.join("minecraft");
  std::string entries;
  for (int i = 0; i < 2600; ++i) {
    const std::string file = tv::format("config/part%02d/c%04d.toml", i % 40, i);
    const std::string body = tv::format("value = %d\n", i);
    site.serve("/pack/" + file, body);
    entries += plainEntry(file, sha("sha256", body));
  }
  for (int i = 0; i < 400; ++i) {
    const std::string name = tv::format("mod%03d-1.0.jar", i);
    const std::string body = "JAR " + name;
    site.serve("/real/" + name, body);
    entries += metaEntry(site, tv::format("mods/mod%03d.pw.toml", i), name,
                         site.url("/real/" + name), sha("sha1", body));
  }
  const std::string url = publish(site, entries);
  const auto first = must(syncOnce(url, game), "first sync");
  if (first.Downloaded != 3000) fail("first sync downloaded " + std::to_string(first.Downloaded));

  auto ctx = tv::Context::background();
  const std::string statePath = tv::joinPath(game, tv::kStateFileName);
  // The quick test looks at a table this large from up to four threads.
  const unsigned threads = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));

  auto runOurs = [&] {
    if (!must(syncOnce(url, game), "up-to-date sync").UpToDate) fail("not up to date");
  };
  // The same answer with the least work: ours' one request (pack.toml; this
  // site sends no validators, so ours asks for it whole too), the state
  // file's targets, sizes and times picked out of its text (only what this
  // benchmark wrote has to parse), and every file's size and time compared.
  auto runFloor = [&] {
    must(tv::fetchBytes(ctx, url, tv::kMiB), "pack.toml");
    const std::string state = must(tv::readFile(statePath), "state");
    struct Recorded {
      std::string path;
      int64_t size = 0;
      int64_t mtime = 0;
    };
    std::vector<Recorded> recorded;
    constexpr std::string_view kTarget = "\"target\": \"";
    for (size_t at = state.find(kTarget); at != std::string::npos;
         at = state.find(kTarget, at + 1)) {
      const size_t begin = at + kTarget.size();
      Recorded r{game + '/' + state.substr(begin, state.find('"', begin) - begin)};
      r.size = std::atoll(state.c_str() + state.find("\"size\": ", begin) + 8);
      r.mtime = std::atoll(state.c_str() + state.find("\"mtime\": ", begin) + 9);
      recorded.push_back(std::move(r));
    }
    if (recorded.size() != 3000) fail(tv::format("the floor read %zu records", recorded.size()));
    std::atomic<bool> changed{false};
    onThreads(threads, recorded.size(), [&](size_t i) {
      auto info = tv::statPath(recorded[i].path);
      if (!info || info->size != recorded[i].size || info->mtime != recorded[i].mtime)
        changed = true;
    });
    if (changed) fail("the floor found a file changed");
  };
  // A round takes a few milliseconds, so one busy moment of the machine
  // swings it: many rounds, each side first every other round.
  Rounds rounds;
  for (int round = 0; round < 31; ++round) {
    double ours = 0;
    double floor = 0;
    if (round % 2 == 0) {
      ours = timeIt(runOurs);
      floor = timeIt(runFloor);
    } else {
      floor = timeIt(runFloor);
      ours = timeIt(runOurs);
    }
    rounds.add(ours, floor);
  }
  rounds.print(
      "up-to-date check, 3000 entries (400 metafiles)",
      tv::format("pack.toml, the state's text, size and time of every file on %u threads", threads)
          .c_str(),
      "<= 1.5");
}

// One curl process per download task of ours, each fetching every n-th
// file one after another.
std::vector<std::vector<std::string>> curlPrograms(const std::vector<std::string>& urls,
                                                   const std::string& folder, const TempDir& dir) {
  constexpr size_t kProcesses = tv::kWideDownloadWorkers;
  std::vector<std::vector<std::string>> programs;
  for (size_t p = 0; p < kProcesses; ++p) {
    std::string config;
    for (size_t i = p; i < urls.size(); i += kProcesses) {
      config += "url = \"" + urls[i] + "\"\n";
      config += "output = \"" + folder + tv::format("/%zu", i) + "\"\n";
    }
    const std::string path = dir.join(tv::format("curl%zu.cfg", p));
    writeFileOrDie(path, config);
    programs.push_back({"curl", "--silent", "--fail", "--config", path});
  }
  return programs;
}

// Into an empty folder, 300 files of the given sizes (file i has
// sizeOf(i) bytes), against as many curl processes as ours runs downloads.
void fullSync(const char* title, const std::function<size_t(int)>& sizeOf) {
  TestSite site(TestSite::Options{.https = false, .keepAlive = false});
  TempDir dir;
  std::string entries;
  std::vector<std::string> urls;
  std::vector<std::string> bodies(300);
  for (int i = 0; i < 300; ++i) {
    const std::string file = tv::format("mods/big%03d.jar", i);
    bodies[i] = tv::test::patternData(sizeOf(i), uint64_t(i) << 20);
    const std::string* body = &bodies[i];
    site.handle("/pack/" + file, [body](const httplib::Request&, httplib::Response& res) {
      res.set_content(*body, "application/octet-stream");
    });
    entries += plainEntry(file, sha("sha256", *body));
    urls.push_back(site.url("/pack/" + file));
  }
  const std::string url = publish(site, entries);
  const std::string game = dir.join("ours");
  const std::string out = dir.join("curl");
  const auto curl = curlPrograms(urls, out, dir);

  Rounds rounds;
  for (int round = 0; round < 5; ++round) {
    tv::bench::emptyFolder(game);
    tv::bench::emptyFolder(out);
    double ours = 0;
    double floor = 0;
    auto runOurs = [&] {
      ours = timeIt([&] {
        if (must(syncOnce(url, game), "full sync").Downloaded != 300) fail("full sync");
      });
    };
    auto runFloor = [&] { floor = timeIt([&] { tv::bench::runTogether(curl); }); };
    // Each side goes first every other round: the one that follows meets
    // the page cache the other has just filled.
    if (round % 2 == 0) {
      runOurs();
      runFloor();
    } else {
      runFloor();
      runOurs();
    }
    rounds.add(ours, floor);
  }
  rounds.print(title, tv::format("%d curl processes", tv::kWideDownloadWorkers).c_str(), "<= 1.0");
}

// Writes size bytes of the pattern (from offset at) to path; its SHA-1.
std::string writePatternFile(const std::string& path, size_t size, uint64_t at) {
  must(tv::createDirs(tv::parentPath(path)), "folder");
  auto file = must(tv::File::open(path, tv::File::Mode::ReadWriteTrunc), "open");
  auto hasher = must(tv::newHasher("sha1"), "hasher");
  std::string chunk(1 << 20, '\0');
  for (size_t off = 0; off < size; off += chunk.size()) {
    tv::test::fillPattern(chunk.data(), chunk.size(), at + off);
    hasher->update(chunk.data(), chunk.size());
    must(file.writeAll(chunk.data(), chunk.size()), "write");
  }
  must(file.close(), "close");
  return hasher->hexDigest();
}

void reverify(const char* self) {
  TestSite site(TestSite::Options{.https = false, .keepAlive = false});
  TempDir dir;
  const std::string game = dir.join("minecraft");
  constexpr int kFiles = 256;
  constexpr size_t kFileSize = 4 << 20;  // 256 x 4 MiB = 1 GiB
  // The metafile tasks check the mods in place, each hashing its own.
  constexpr int kWorkers = tv::kMetaFetchWorkers;
  std::string entries;
  std::vector<std::string> paths;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = tv::format("mod%03d.jar", i);
    const std::string path = tv::joinPath(game, "mods", name);
    const std::string digest = writePatternFile(path, kFileSize, uint64_t(i) * kFileSize);
    paths.push_back(path);
    // The real file is not served: a verification that failed would show as an error.
    entries +=
        metaEntry(site, "mods/" + name + ".pw.toml", name, site.url("/real/" + name), digest);
  }
  const std::string url = publish(site, entries);
  const std::string statePath = tv::joinPath(game, tv::kStateFileName);
  // As many openssl processes at a time as ours has metafile workers; each
  // takes a few files in turn, so that a slow one does not hold the rest.
  std::vector<std::string> xargs = {
      "sh", "-c",
      tv::format("xargs -0 -P%d -n%d openssl dgst -sha1 < '%s'", kWorkers, kFiles / kWorkers / 4,
                 dir.join("files.list").c_str())};
  std::string list;
  for (const auto& p : paths) list += p + std::string(1, '\0');
  writeFileOrDie(dir.join("files.list"), list);
  // The gigabyte just written goes to the disk before the first round: read
  // while the system still writes it back, the first side to read it paid
  // for the write-back, and rounds took up to eight times as long.
  ::sync();

  Rounds rounds;
  long peakKiB = 0;
  for (int round = 0; round < 5; ++round) {
    (void)tv::removePath(statePath);  // the state file is lost
    const std::string peakFile = dir.join("peak.txt");
    const double ours = timeIt([&] {
      tv::bench::runProgram({self, "--sync-once", url, game, peakFile});
    });
    peakKiB = std::max(peakKiB, std::atol(must(tv::readFile(peakFile), "peak file").c_str()));
    rounds.add(ours, timeIt([&] { tv::bench::runProgram(xargs); }));
  }
  rounds.print(
      tv::format("re-verification, 1 GiB of mods in place, state lost, %u logical processors",
                 std::thread::hardware_concurrency())
          .c_str(),
      tv::format("xargs -P%d openssl dgst -sha1", kWorkers).c_str(), "<= 1.1");
  std::printf("peak memory of those runs: %.1f MiB (target < 64 MiB)\n", peakKiB / 1024.0);
}

}  // namespace

// The peak resident memory of this process since it started, in KiB. Read
// here rather than from the parent's rusage, which on Linux also counts the
// parent's memory at the moment of the spawn.
static long peakResidentKiB() {
  auto status = tv::readFile("/proc/self/status");
  if (!status.ok()) return -1;
  const size_t at = status->find("VmHWM:");
  return at == std::string::npos ? -1 : std::atol(status->c_str() + at + 6);
}

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--sync-once") == 0) {
    auto r = syncOnce(argv[2], argv[3]);
    if (!r.ok()) {
      std::fprintf(stderr, "%s\n", r.error().message().c_str());
      return 1;
    }
    writeFileOrDie(argv[4], std::to_string(peakResidentKiB()));
    return r->Downloaded == 0 ? 0 : 2;
  }
  std::set<std::string> wanted(argv + 1, argv + argc);
  auto want = [&](const char* name) { return wanted.empty() || wanted.count(name); };
  if (want("up-to-date")) upToDate();
  if (want("full"))
    fullSync("first full sync, 300 x 1 MiB into an empty folder",
             [](int) { return size_t(1) << 20; });
  // The size of most mods: the request's own cost weighs more than in 1 MiB files.
  if (want("full-mixed")) {
    fullSync("first full sync, 300 files of 200-600 KiB into an empty folder",
             [](int i) { return size_t(200 + (i * 137) % 401) << 10; });
  }
  if (want("reverify")) reverify(argv[0]);
  return 0;
}
