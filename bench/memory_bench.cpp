// The memory of a first install and of the up-to-date start that follows,
// over loopback with the real client and a real local site: a generated
// pack of N entries (one in eight a metafile, the rest plain files spread
// over folders of up to 1,000, each file a few KiB) is installed into an
// empty folder, then checked again. Each run is a child process of its own,
// so that the site's memory is not counted; the child reports its peak
// resident memory (VmHWM) and its resident memory (VmRSS) at every tenth of
// the downloads, from which the growth per download follows.
// Usage: memory_bench [entries...]   (3000 and 100000 when none is given)
//        memory_bench --sync-once <pack url> <game folder> <report file>   (the child)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/file.h"
#include "base/text.h"
#include "bench_pack.h"
#include "net/hash.h"
#include "pack/sync.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/test_site.h"

extern char** environ;

namespace {

using tv::bench::fail;
using tv::bench::must;
using tv::bench::sha;
using tv::test::TempDir;
using tv::test::TestSite;
using Seconds = std::chrono::duration<double>;

// A field of /proc/self/status in KiB ("VmHWM", "VmRSS"); -1 when absent.
long statusKiB(const char* field) {
  auto status = tv::readFile("/proc/self/status");
  if (!status.ok()) return -1;
  const std::string key = std::string(field) + ":";
  const size_t at = status->find(key);
  return at == std::string::npos ? -1 : std::atol(status->c_str() + at + key.size());
}

// The size of file i: 1 to 8 KiB, so a 100,000-entry pack stays a few
// hundred megabytes on disk while every file is still its own download.
size_t fileSize(int i) { return 1024 + static_cast<size_t>(i % 8) * 1024; }

// Serves a generated pack of `entries` entries; returns pack.toml's address.
// Bodies are made when asked for, so the site holds no copy of the pack.
std::string publishPack(TestSite& site, int entries) {
  std::string index = "hash-format = \"sha256\"\n";
  index.reserve(static_cast<size_t>(entries) * 130);
  for (int i = 0; i < entries; ++i) {
    const size_t size = fileSize(i);
    const uint64_t offset = static_cast<uint64_t>(i) << 20;
    const std::string body = tv::test::patternData(size, offset);
    auto handler = [size, offset](const httplib::Request&, httplib::Response& res) {
      res.set_content(tv::test::patternData(size, offset), "application/octet-stream");
    };
    if (i % 8 == 7) {
      const std::string name = tv::format("mod%06d-1.0.jar", i);
      site.handle("/real/" + name, handler);
      const std::string doc = "name = \"" + name + "\"\nfilename = \"" + name +
                              "\"\nside = \"both\"\n[download]\nurl = \"" +
                              site.url("/real/" + name) + "\"\nhash-format = \"sha1\"\nhash = \"" +
                              sha("sha1", body) + "\"\n";
      const std::string key = tv::format("mods/mod%06d.pw.toml", i);
      site.serve("/pack/" + key, doc);
      index += "[[files]]\nfile = \"" + key + "\"\nhash = \"" + sha("sha256", doc) +
               "\"\nmetafile = true\n";
    } else {
      const std::string file = tv::format("config/part%03d/c%06d.toml", i / 1000, i);
      site.handle("/pack/" + file, handler);
      index += "[[files]]\nfile = \"" + file + "\"\nhash = \"" + sha("sha256", body) + "\"\n";
    }
  }
  return tv::bench::servePack(site, "memory", index);
}

// What a child run reported.
struct Report {
  double seconds = 0;
  int downloaded = 0;
  long peakKiB = 0;
  long decodedKiB = -1;      // the peak once index.toml is decoded
  long plannedKiB = -1;      // the peak once the downloads are planned
  std::vector<long> rssKiB;  // at 10 %, 20 %, ... 100 % of the downloads
};

Report runChild(const char* self, const std::string& url, const std::string& game,
                const std::string& reportFile) {
  // MEMORY_BENCH_WRAP runs the child under another program, as in
  // MEMORY_BENCH_WRAP="heaptrack -o /tmp/install" to see where its memory goes.
  std::vector<std::string> args;
  if (const char* wrap = std::getenv("MEMORY_BENCH_WRAP")) {
    for (const std::string& word : tv::split(wrap, ' '))
      if (!word.empty()) args.push_back(word);
  }
  for (const std::string& word :
       {std::string(self), std::string("--sync-once"), url, game, reportFile})
    args.push_back(word);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    fail("cannot start");
  int status = 0;
  waitpid(pid, &status, 0);
  Report report;
  report.seconds = Seconds(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("the sync failed");
  const std::string text = must(tv::readFile(reportFile), "report");
  std::sscanf(text.c_str(), "downloaded=%d peak=%ld decoded=%ld planned=%ld", &report.downloaded,
              &report.peakKiB, &report.decodedKiB, &report.plannedKiB);
  for (size_t at = text.find("rss="); at != std::string::npos; at = text.find("rss=", at + 1))
    report.rssKiB.push_back(std::atol(text.c_str() + at + 4));
  return report;
}

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

void measure(const char* self, int entries) {
  TestSite site(TestSite::Options{.https = false, .keepAlive = false});
  TempDir dir;
  const std::string url = publishPack(site, entries);
  const std::string game = dir.join("minecraft");
  const std::string reportFile = dir.join("report.txt");

  const Report install = runChild(self, url, game, reportFile);
  if (install.downloaded != entries) fail(tv::format("downloaded %d", install.downloaded));
  std::printf(
      "%d entries, first install: %.1f s, peak %.1f MiB (%.1f MiB once index.toml is "
      "decoded, %.1f MiB once the downloads are planned)",
      entries, install.seconds, mib(install.peakKiB), mib(install.decodedKiB),
      mib(install.plannedKiB));
  if (install.rssKiB.size() >= 2) {
    // From the first tenth to the end: what each further download keeps.
    const double downloads = 0.9 * entries;
    const double growth =
        static_cast<double>(install.rssKiB.back() - install.rssKiB.front()) / downloads;
    std::printf(
        ", resident %.1f MiB at 10 %% and %.1f MiB at 100 %% of the downloads, %.2f KiB "
        "per download",
        mib(install.rssKiB.front()), mib(install.rssKiB.back()), growth);
  }
  std::printf("\n");
  const Report again = runChild(self, url, game, reportFile);
  std::printf("%d entries, up-to-date start: %.2f s, peak %.1f MiB\n", entries, again.seconds,
              mib(again.peakKiB));
  std::fflush(stdout);
}

// The child: one synchronisation, with its memory sampled as it downloads.
int syncOnce(const std::string& url, const std::string& game, const std::string& reportFile) {
  std::mutex mu;  // guards samples and nextTenth
  std::vector<long> samples;
  int nextTenth = 1;
  std::atomic<int> lastDone{0};
  std::atomic<long> decodedPeak{-1}, plannedPeak{-1};
  const tv::ProgressFn progress = [&](const tv::Progress& p) {
    // The peak once index.toml is decoded, and once the plan is made.
    if (p.Phase == "Сверяю файлы…") decodedPeak = statusKiB("VmHWM");
    if (p.Phase == "Скачиваю обновление…" && plannedPeak.load() < 0)
      plannedPeak = statusKiB("VmHWM");
    if (p.All <= 0 || p.Phase != "Скачиваю обновление…") return;
    // Only a report whose count moved can cross a tenth.
    if (lastDone.exchange(p.Done) == p.Done) return;
    std::lock_guard lock(mu);
    while (nextTenth <= 10 && static_cast<int64_t>(p.Done) * 10 >= int64_t{p.All} * nextTenth) {
      samples.push_back(statusKiB("VmRSS"));
      ++nextTenth;
    }
  };
  auto result = tv::SyncPack(tv::Context::background(), url, game, progress);
  if (!result.ok()) {
    std::fprintf(stderr, "%s\n", result.error().message().c_str());
    return 1;
  }
  std::string text =
      tv::format("downloaded=%d peak=%ld decoded=%ld planned=%ld\n", result->Downloaded,
                 statusKiB("VmHWM"), decodedPeak.load(), plannedPeak.load());
  for (long kib : samples) text += tv::format("rss=%ld\n", kib);
  if (!tv::writeFile(reportFile, text).ok()) return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--sync-once") == 0)
    return syncOnce(argv[2], argv[3], argv[4]);
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {3000, 100000};
  for (int entries : sizes) measure(argv[0], entries);
  return 0;
}
