// A 100 MiB download cut at 90 %: the bytes that the attempt completing it
// fetches, against the 100 MiB that starting over costs, counted at the
// test site. See README.md.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "net/download.h"
#include "net/hash.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/test_site.h"

namespace {

using Seconds = std::chrono::duration<double>;
constexpr int64_t kSize = 100ll << 20;
constexpr int64_t kCut = kSize / 10 * 9;

double mib(int64_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

// Downloads path twice into a fresh folder, the first attempt cut; the
// bytes and seconds of the second.
void run(tv::test::TestSite& site, const std::string& path, const std::string& want, int64_t& bytes,
         double& seconds) {
  tv::test::TempDir dir;
  const std::string dest = dir.join("big.bin");
  tv::Status cut = tv::downloadVerified(tv::Context::background(), site.url(path), dest, "sha256",
                                        nullptr, want);
  if (cut) {
    std::fprintf(stderr, "the first attempt was not cut\n");
    std::exit(1);
  }
  const int64_t before = site.bytesSent(path);
  const auto started = std::chrono::steady_clock::now();
  tv::Status done = tv::downloadVerified(tv::Context::background(), site.url(path), dest, "sha256",
                                         nullptr, want);
  seconds = Seconds(std::chrono::steady_clock::now() - started).count();
  if (!done) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), done.error().message().c_str());
    std::exit(1);
  }
  bytes = site.bytesSent(path) - before;
}

}  // namespace

int main() {
  tv::test::TestSite site;
  auto hasher = tv::newHasher("sha256");
  for (int64_t at = 0; at < kSize; at += 1 << 20) {
    std::string piece = tv::test::patternData(1 << 20, static_cast<uint64_t>(at));
    (**hasher).update(piece.data(), piece.size());
  }
  const std::string want = (**hasher).hexDigest();
  using Options = tv::test::TestSite::FileOptions;
  // Continued: the server answers the range. Fresh: it ignores Range, as a
  // start without a kept partial file costs.
  site.serveFile("/continued.bin", Options{.size = kSize, .faulty = 1, .cutAfter = kCut});
  site.serveFile(
      "/fresh.bin",
      Options{.size = kSize, .range = Options::Range::Ignore, .faulty = 1, .cutAfter = kCut});
  int64_t continuedBytes = 0, freshBytes = 0;
  double continuedSeconds = 0, freshSeconds = 0;
  run(site, "/continued.bin", want, continuedBytes, continuedSeconds);
  run(site, "/fresh.bin", want, freshBytes, freshSeconds);
  std::printf("100 MiB cut at 90 %%, the attempt that completes it:\n");
  std::printf("continued:   %7.2f MiB in %.3f s\n", mib(continuedBytes), continuedSeconds);
  std::printf("started over: %6.2f MiB in %.3f s\n", mib(freshBytes), freshSeconds);
  std::printf("target: at most 12 MiB for the continued attempt: %s\n",
              continuedBytes <= 12ll << 20 ? "met" : "MISSED");
  return continuedBytes <= 12ll << 20 ? 0 : 1;
}
