// Download throughput over loopback: 200 files of 1 MiB through 6 concurrent
// downloadVerified calls, against curl --parallel --parallel-max 6 fetching
// the same files from the same site in the same run. See README.md.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/download.h"
#include "net/hash.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/test_site.h"

namespace {

using Seconds = std::chrono::duration<double>;
constexpr int kFiles = 200;
constexpr int kParallel = 6;
constexpr size_t kFileSize = 1 << 20;

std::string filePath(int i) { return "/files/" + std::to_string(i) + ".bin"; }

double runLauncher(const tv::test::TestSite& site, const tv::test::TempDir& dir,
                   const std::string& want) {
  std::atomic<int> next{0};
  std::atomic<int> failures{0};
  auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int w = 0; w < kParallel; ++w) {
    workers.emplace_back([&] {
      for (int i = next++; i < kFiles; i = next++) {
        tv::Status s =
            tv::downloadVerified(tv::Context::background(), site.url(filePath(i)),
                                 dir.join("ours-" + std::to_string(i)), "sha256", nullptr, want);
        if (!s) {
          std::fprintf(stderr, "download %d: %s\n", i, s.error().message().c_str());
          ++failures;
        }
      }
    });
  }
  for (auto& worker : workers) worker.join();
  double seconds = Seconds(std::chrono::steady_clock::now() - started).count();
  if (failures) std::exit(1);
  return seconds;
}

double runCurl(const tv::test::TestSite& site, const tv::test::TempDir& dir) {
  std::string config = dir.join("curl.cfg");
  {
    std::ofstream out(config);
    for (int i = 0; i < kFiles; ++i) {
      out << "url = \"" << site.url(filePath(i)) << "\"\n";
      out << "output = \"" << dir.join("curl-" + std::to_string(i)) << "\"\n";
    }
  }
  std::string command = "curl --silent --no-progress-meter --fail --parallel --parallel-max " +
                        std::to_string(kParallel) + " --config '" + config + "' 2>&1";
  auto started = std::chrono::steady_clock::now();
  int rc = std::system(command.c_str());
  double seconds = Seconds(std::chrono::steady_clock::now() - started).count();
  if (rc != 0) {
    std::fprintf(stderr, "curl failed (%d)\n", rc);
    std::exit(1);
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  tv::test::TestSite site(tv::test::TestSite::Options{.keepAlive = true});
  auto body = std::make_shared<std::string>(tv::test::patternData(kFileSize));
  for (int i = 0; i < kFiles; ++i) {
    site.handle(filePath(i), [body](const httplib::Request&, httplib::Response& res) {
      res.set_content(*body, "application/octet-stream");
    });
  }
  std::string want = *tv::hashBytes("sha256", *body);
  double mib = double(kFiles) * kFileSize / (1 << 20);
  std::printf("%d files of 1 MiB, %d at a time, %d rounds (best of each)\n", kFiles, kParallel,
              rounds);
  double bestOurs = 1e9, bestCurl = 1e9;
  for (int round = 0; round < rounds; ++round) {
    tv::test::TempDir dir;
    bestOurs = std::min(bestOurs, runLauncher(site, dir, want));
    bestCurl = std::min(bestCurl, runCurl(site, dir));
  }
  std::printf("downloadVerified: %.3f s, %.0f MiB/s\n", bestOurs, mib / bestOurs);
  std::printf("curl --parallel:  %.3f s, %.0f MiB/s\n", bestCurl, mib / bestCurl);
  std::printf("ratio (ours / curl throughput): %.2f\n", bestCurl / bestOurs);
  return 0;
}
