// The pack synchronisation against its floors, over loopback with the real
// client and a real local site:
//   up-to-date  a 3,000-entry pack (400 metafiles) that needs nothing, against
//               fetching pack.toml and index.toml and stat-ing every file;
//   full        300 files of 1 MiB into an empty folder, against
//               curl --parallel --parallel-max 6 of the same files;
//   reverify    1 GiB of mods in place with the state file lost, against
//               sha1sum of the same files; also the peak memory of that run,
//               measured in a child process of its own.
// Usage: sync_bench [up-to-date] [full] [reverify]   (all when none is named)
//        sync_bench --sync-once <pack url> <game folder> <peak file>   (the child,
//        which writes its peak resident memory, VmHWM in KiB, to the peak file)
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "net/hash.h"
#include "net/http.h"
#include "pack/state.h"
#include "pack/sync.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/test_site.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using tv::test::TempDir;
using tv::test::TestSite;
using Seconds = std::chrono::duration<double>;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "sync_bench: %s\n", what.c_str());
  std::exit(1);
}

template <class T>
T must(tv::Result<T> r, const char* what) {
  if (!r.ok()) fail(std::string(what) + ": " + r.error().message());
  return std::move(r).value();
}

void must(const tv::Status& s, const char* what) {
  if (!s.ok()) fail(std::string(what) + ": " + s.error().message());
}

// The best round of each side: what other programs on the machine take away
// shows as slower rounds, not as a different ratio.
double best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

double timeIt(const std::function<void()>& fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

struct ChildRun {
  double seconds = 0;
};

// Runs a program to its end, its output thrown away.
ChildRun runProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    fail("cannot start " + args[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.seconds = Seconds(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(args[0] + " failed");
  return run;
}

tv::Result<tv::PackResult> syncOnce(const std::string& url, const std::string& dir) {
  return tv::SyncPack(tv::Context::background(), url, dir, nullptr);
}

void writeFileOrDie(const std::string& path, std::string_view data) {
  auto made = tv::createDirs(tv::parentPath(path));
  if (!made.ok()) fail(made.error().message());
  auto s = tv::writeFile(path, data);
  if (!s.ok()) fail(s.error().message());
}

std::string sha(std::string_view name, std::string_view data) {
  return must(tv::hashBytes(name, data), "hash");
}

// index.toml and pack.toml over the entries; pack.toml's address.
std::string publish(TestSite& site, const std::string& entries) {
  const std::string index = "hash-format = \"sha256\"\n" + entries;
  site.serve("/pack/index.toml", index);
  site.serve("/pack/pack.toml",
             "name = \"bench\"\nversion = \"1\"\n[index]\nfile = \"index.toml\"\n"
             "hash-format = \"sha256\"\nhash = \"" +
                 sha("sha256", index) + "\"\n[versions]\nminecraft = \"1.21.1\"\n");
  return site.url("/pack/pack.toml");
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

  std::vector<std::string> targets;
  for (const auto& [key, entry] : tv::loadState(tv::joinPath(game, tv::kStateFileName)).Files)
    targets.push_back(tv::joinPath(game, entry.Target));
  const std::string indexURL = site.url("/pack/index.toml");
  auto ctx = tv::Context::background();

  std::vector<double> sync, floor;
  for (int round = 0; round < 21; ++round) {
    sync.push_back(timeIt([&] {
      if (!must(syncOnce(url, game), "up-to-date sync").UpToDate) fail("not up to date");
    }));
    floor.push_back(timeIt([&] {
      must(tv::fetchBytes(ctx, url, tv::kMiB), "pack.toml");
      must(tv::fetchBytes(ctx, indexURL, 32 * tv::kMiB), "index.toml");
      for (const auto& t : targets) must(tv::statPath(t), "stat");
    }));
  }
  const double s = best(sync), f = best(floor);
  std::printf(
      "up-to-date check, 3000 entries (400 metafiles): %.2f ms; floor %.2f ms; %.2fx (target <= "
      "1.5x)\n",
      s * 1e3, f * 1e3, s / f);
}

void fullSync() {
  TestSite site(TestSite::Options{.https = false, .keepAlive = false});
  TempDir dir;
  const std::string body = tv::test::patternData(1 << 20);
  const std::string hash = sha("sha256", body);
  std::string entries;
  std::string curlConfig;
  for (int i = 0; i < 300; ++i) {
    const std::string file = tv::format("mods/big%03d.jar", i);
    site.handle("/pack/" + file, [&body](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "application/octet-stream");
    });
    entries += plainEntry(file, hash);
  }
  const std::string url = publish(site, entries);

  std::vector<double> ours, curl;
  for (int round = 0; round < 3; ++round) {
    const std::string game = dir.join(tv::format("ours%d", round));
    ours.push_back(timeIt([&] {
      if (must(syncOnce(url, game), "full sync").Downloaded != 300) fail("full sync");
    }));
    const std::string out = dir.join(tv::format("curl%d", round));
    std::string config;
    for (int i = 0; i < 300; ++i) {
      config += "url = \"" + site.url(tv::format("/pack/mods/big%03d.jar", i)) + "\"\n";
      config += "output = \"" + out + tv::format("/big%03d.jar", i) + "\"\n";
    }
    writeFileOrDie(dir.join(tv::format("curl%d.cfg", round)), config);
    must(tv::createDirs(out), "curl folder");
    curl.push_back(runProgram({"curl", "--silent", "--fail", "--parallel", "--parallel-max", "6",
                               "--config", dir.join(tv::format("curl%d.cfg", round))})
                       .seconds);
  }
  const double o = best(ours), c = best(curl);
  std::printf(
      "first full sync, 300 x 1 MiB: %.0f ms; curl --parallel-max 6 %.0f ms; %.2fx (target <= "
      "1.2x)\n",
      o * 1e3, c * 1e3, o / c);
}

void reverify(const char* self) {
  TestSite site(TestSite::Options{.https = false, .keepAlive = false});
  TempDir dir;
  const std::string game = dir.join("minecraft");
  constexpr int kFiles = 256;
  constexpr size_t kFileSize = 4 << 20;  // 256 x 4 MiB = 1 GiB
  std::string entries;
  std::vector<std::string> paths;
  std::string chunk(1 << 20, '\0');
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = tv::format("mod%03d.jar", i);
    const std::string path = tv::joinPath(game, "mods", name);
    must(tv::createDirs(tv::parentPath(path)), "mods folder");
    auto file = must(tv::File::open(path, tv::File::Mode::ReadWriteTrunc), "open");
    auto hasher = must(tv::newHasher("sha1"), "hasher");
    for (size_t off = 0; off < kFileSize; off += chunk.size()) {
      tv::test::fillPattern(chunk.data(), chunk.size(), uint64_t(i) * kFileSize + off);
      hasher->update(chunk.data(), chunk.size());
      if (!file.writeAll(chunk.data(), chunk.size()).ok()) fail("write");
    }
    if (!file.close().ok()) fail("close");
    paths.push_back(path);
    // The real file is not served: a verification that failed would show as an error.
    entries += metaEntry(site, "mods/" + name + ".pw.toml", name, site.url("/real/" + name),
                         hasher->hexDigest());
  }
  const std::string url = publish(site, entries);
  const std::string statePath = tv::joinPath(game, tv::kStateFileName);

  std::vector<double> ours, sums;
  long peakKiB = 0;
  for (int round = 0; round < 3; ++round) {
    (void)tv::removePath(statePath);  // the state file is lost
    const std::string peakFile = dir.join("peak.txt");
    ours.push_back(runProgram({self, "--sync-once", url, game, peakFile}).seconds);
    peakKiB = std::max(peakKiB, std::atol(must(tv::readFile(peakFile), "peak file").c_str()));
    std::vector<std::string> args = {"sha1sum"};
    args.insert(args.end(), paths.begin(), paths.end());
    sums.push_back(runProgram(args).seconds);
  }
  const double o = best(ours), s = best(sums);
  std::printf(
      "re-verification, 1 GiB in place, state lost: %.0f ms; sha1sum %.0f ms; %.2fx on %u cores "
      "(target <= 0.3x on 4+)\n",
      o * 1e3, s * 1e3, o / s, std::thread::hardware_concurrency());
  std::printf("peak memory of that run: %.1f MiB (target < 64 MiB)\n", peakKiB / 1024.0);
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
  if (want("full")) fullSync();
  if (want("reverify")) reverify(argv[0]);
  return 0;
}
