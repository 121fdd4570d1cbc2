// Download throughput over loopback: 200 files of 1 MiB through 6 concurrent
// downloadVerified calls, against six curl processes fetching a sixth of the
// same files each from the same site in the same round. See README.md.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/file.h"
#include "net/download.h"
#include "net/hash.h"
#include "rounds.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/test_site.h"

namespace {

using tv::bench::fail;
constexpr int kFiles = 200;
constexpr int kParallel = 6;
constexpr size_t kFileSize = 1 << 20;

std::string filePath(int i) { return "/files/" + std::to_string(i) + ".bin"; }

// Times nothing itself: the caller wraps it in timeIt, so starting and joining the threads counts
// towards our figure. `want` is the one digest expected of every file, since the site serves the
// same bytes at each path.
void runOurs(const tv::test::TestSite& site, const std::string& folder, const std::string& want) {
  std::atomic<int> next{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  workers.reserve(kParallel);
  for (int w = 0; w < kParallel; ++w) {
    workers.emplace_back([&] {
      // Each fetch-and-increment claims one index, so no file is fetched twice and a fast worker
      // takes more files than a slow one. Every worker ends on one claim past the end, which
      // leaves `next` at 206.
      for (int i = next++; i < kFiles; i = next++) {
        tv::Status s =
            tv::downloadVerified(tv::Context::background(), site.url(filePath(i)),
                                 folder + "/" + std::to_string(i), "sha256", nullptr, want);
        if (!s) {
          std::fprintf(stderr, "download %d: %s\n", i, s.error().message().c_str());
          // Counted rather than exiting here, so the other downloads finish and report their own
          // errors.
          ++failures;
        }
      }
    });
  }
  // The workers hold references to this function's locals, so all must end before it returns or
  // reads the final failure count.
  for (auto& worker : workers) worker.join();
  if (failures) std::exit(1);
}

// One curl process per download thread of ours, each fetching every sixth
// file one after another over its own connection.
std::vector<std::vector<std::string>> curlPrograms(const tv::test::TestSite& site,
                                                   const tv::test::TempDir& dir,
                                                   const std::string& folder) {
  std::vector<std::vector<std::string>> programs;
  for (int p = 0; p < kParallel; ++p) {
    std::string config;
    // The split is fixed by stride: 200 = 6 * 33 + 2, so processes 0 and 1 get 34 files and the
    // other four get 33.
    for (int i = p; i < kFiles; i += kParallel) {
      config += "url = \"" + site.url(filePath(i)) + "\"\n";
      config += "output = \"" + folder + "/" + std::to_string(i) + "\"\n";
    }
    // The config lies beside the output folder, not in it, so emptying that folder before each
    // round leaves it in place.
    const std::string path = dir.join("curl" + std::to_string(p) + ".cfg");
    if (!tv::writeFile(path, config).ok()) fail("cannot write " + path);
    programs.push_back({"curl", "--silent", "--fail", "--config", path});
  }
  return programs;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  tv::test::TestSite site(tv::test::TestSite::Options{.keepAlive = true});
  // One 1 MiB buffer shared by all 200 handlers; each lambda's copy of the pointer keeps it alive.
  auto body = std::make_shared<std::string>(tv::test::patternData(kFileSize));
  for (int i = 0; i < kFiles; ++i) {
    site.handle(filePath(i), [body](const httplib::Request&, httplib::Response& res) {
      res.set_content(*body, "application/octet-stream");
    });
  }
  const std::string want = *tv::hashBytes("sha256", *body);
  tv::test::TempDir dir;
  const auto curl = curlPrograms(site, dir, dir.join("curl"));
  tv::bench::Rounds result;
  for (int round = 0; round < rounds; ++round) {
    const std::string ours = dir.join("ours");
    // Emptied outside the timed call, so clearing the previous round's files costs neither side
    // anything.
    tv::bench::emptyFolder(ours);
    const double o = tv::bench::timeIt([&] { runOurs(site, ours, want); });
    tv::bench::emptyFolder(dir.join("curl"));
    const double c = tv::bench::timeIt([&] { tv::bench::runTogether(curl); });
    result.add(o, c);
  }
  result.print("200 files of 1 MiB, 6 at a time: downloadVerified (SHA-256 checked) against curl",
               "6 curl processes", "<= 1.0");
  // The sizes cancel to 200 MiB, so a median of 0.5 s prints as 400 MiB/s.
  const double mib = double(kFiles) * kFileSize / (1 << 20);
  std::printf("  throughput at the medians: ours %.0f MiB/s, curl %.0f MiB/s\n",
              mib / tv::bench::median(result.ours), mib / tv::bench::median(result.floor));
  return 0;
}
