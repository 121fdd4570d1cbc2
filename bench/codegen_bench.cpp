// The code whose speed the compiler's optimisation level decides: the sky
// picture, the digests and the pack's documents, as the build that compiled
// this program makes them. Built natively and for Windows (run under Wine), without the
// benchmark library, so that builds at different levels can be compared
// with the same program. Prints every round, then the best and the median.
// Usage: codegen_bench [rounds [sky|digests|documents]]   (default 7, all three)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "art/sky.h"
#include "base/file.h"
#include "net/hash.h"
#include "pack/formats.h"
#include "pack/state.h"

namespace {

using Seconds = std::chrono::duration<double>;

template <class Work>
double secondsOf(Work&& work) {
  const auto started = std::chrono::steady_clock::now();
  work();
  return Seconds(std::chrono::steady_clock::now() - started).count();
}

// Every round's figure, then the best and the median; lowerIsBetter picks
// which end is the best.
void report(const std::string& what, const char* unit, std::vector<double> figures,
            bool lowerIsBetter) {
  std::printf("%-34s", what.c_str());
  for (double f : figures) std::printf(" %8.1f", f);
  std::sort(figures.begin(), figures.end());
  const double best = lowerIsBetter ? figures.front() : figures.back();
  const double median = figures[figures.size() / 2];
  std::printf("   best %8.1f  median %8.1f %s\n", best, median, unit);
  std::fflush(stdout);
}

void sky(int rounds, double scale, int workers) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    size_t bytes = 0;
    ms.push_back(1000 * secondsOf([&] { bytes = tv::renderScene(scale, workers).rgba.size(); }));
    if (bytes == 0) std::exit(1);
  }
  report("sky, scale " + std::to_string(static_cast<int>(scale)) + ", " + std::to_string(workers) +
             (workers == 1 ? " worker" : " workers"),
         "ms", ms, true);
}

// Bytes of a pattern with no short period, so no digest work can be skipped.
std::string pattern(size_t size) {
  std::string data(size, '\0');
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (char& c : data) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x);
  }
  return data;
}

void digests(int rounds, const char* format, const std::string& chunk, int chunks) {
  std::vector<double> mbps;
  for (int i = 0; i < rounds; ++i) {
    auto hasher = tv::newHasher(format);
    if (!hasher) std::exit(1);
    std::string digest;
    const double s = secondsOf([&] {
      for (int k = 0; k < chunks; ++k) (*hasher)->update(chunk.data(), chunk.size());
      digest = (*hasher)->hexDigest();
    });
    if (digest.empty()) std::exit(1);
    mbps.push_back(static_cast<double>(chunk.size()) * chunks / s / 1e6);
  }
  report(std::string(format) + ", 64 KiB updates", "MB/s", mbps, false);
}

void fileDigest(int rounds, const std::string& data) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "torvelund-codegen-bench.bin").string();
  if (!tv::writeFile(path, data)) std::exit(1);
  std::vector<double> mbps;
  for (int i = 0; i < rounds; ++i) {
    bool hashed = false;
    const double s = secondsOf([&] { hashed = tv::hashFile("sha256", path).ok(); });
    if (!hashed) std::exit(1);
    mbps.push_back(static_cast<double>(data.size()) / s / 1e6);
  }
  (void)tv::removePath(path);
  report("hashFile sha256, cached file", "MB/s", mbps, false);
}

// A 3,000-entry pack's index.toml (2,600 plain files in 40 folders, 400
// metafiles) and the state file of its installation: what an update check
// decodes.
void packDocuments(int rounds) {
  std::string index = "hash-format = \"sha256\"\n";
  tv::packState state;
  state.PackVersion = "1.0";
  state.IndexHash = std::string(64, 'a');
  for (int i = 0; i < 3000; ++i) {
    const bool meta = i >= 2600;
    const std::string file =
        meta ? "mods/mod-" + std::to_string(i) + ".pw.toml"
             : "config/folder-" + std::to_string(i % 40) + "/file-" + std::to_string(i) + ".txt";
    const std::string hash = std::string(56, 'b') + std::to_string(10000000 + i);
    index += "\n[[files]]\nfile = \"" + file + "\"\nhash = \"" + hash + "\"\n";
    if (meta) index += "metafile = true\n";
    state.Files[file] = tv::stateFile{hash, file, 1000 + i, 1767225600 + i};
  }
  const std::string stateText = tv::encodeState(state);

  std::vector<double> indexMs;
  std::vector<double> stateMs;
  for (int i = 0; i < rounds; ++i) {
    size_t entries = 0;
    indexMs.push_back(1000 * secondsOf([&] {
                        auto decoded = tv::decodeIndexToml(index);
                        if (decoded) entries = decoded->Files.size();
                      }));
    if (entries != 3000) std::exit(1);
    stateMs.push_back(1000 * secondsOf([&] { entries = tv::decodeState(stateText).Files.size(); }));
    if (entries != 3000) std::exit(1);
  }
  report("index.toml, 3,000 entries", "ms", indexMs, true);
  report("state file, 3,000 entries", "ms", stateMs, true);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::string only = argc > 2 ? argv[2] : "";
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::printf("%d rounds; %d logical processors\n", rounds, all);
  if (only.empty() || only == "sky") {
    sky(rounds, 1, 1);
    sky(rounds, 1, all);
    sky(rounds, 2, all);
  }
  if (only.empty() || only == "digests") {
    const std::string chunk = pattern(65536);
    for (const char* format : {"sha1", "sha256", "sha512"}) digests(rounds, format, chunk, 2048);
    fileDigest(rounds, pattern(size_t{128} << 20));
  }
  if (only.empty() || only == "documents") packDocuments(rounds);
  return 0;
}
