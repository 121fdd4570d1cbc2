// Unpacking an archive shaped like the Prism build (25 MB, a few hundred
// files: compressed libraries and text) with unzipTo, against `unzip -q -o`
// of the same archive in the same run. The last line prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "base/file.h"
#include "base/path.h"
#include "prism/unzip.h"
#include "support/temp_dir.h"

namespace {

constexpr int kFiles = 320;

struct Archive {
  tv::test::TempDir dir;
  std::string path;
  int64_t bytes = 0;
};

// Files in a few folders: every fourth one random bytes (a library that does
// not compress further), the rest repetitive text; zipped by Info-ZIP.
const Archive& benchArchive() {
  static Archive* archive = [] {
    auto* a = new Archive;
    std::mt19937_64 random(42);
    for (int i = 0; i < kFiles; ++i) {
      const size_t size = 20000 + random() % 260000;
      std::string data(size, '\0');
      if (i % 4 == 0) {
        for (char& c : data) c = static_cast<char>(random());
      } else {
        for (size_t j = 0; j < size; ++j) {
          data[j] = "abcdefghij klmnopq\n"[(j * 7 + (j >> 9) + random() % 3) % 19];
        }
      }
      a->dir.write(
          "src/PrismLauncher/dir" + std::to_string(i % 12) + "/file" + std::to_string(i) + ".bin",
          data);
    }
    a->path = a->dir.join("prism.zip");
    const std::string command =
        "cd '" + a->dir.join("src") + "' && zip -q -r '" + a->path + "' PrismLauncher";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "zip failed\n");
      std::exit(1);
    }
    a->bytes = tv::statPath(a->path).value().size;
    return a;
  }();
  return *archive;
}

void BM_unzipTo(benchmark::State& state) {
  const Archive& archive = benchArchive();
  const std::string dest = archive.dir.join("ours");
  for (auto _ : state) {
    tv::Status st = tv::unzipTo(archive.path, dest);
    if (!st) state.SkipWithError(st.error().message().c_str());
  }
  state.SetBytesProcessed(state.iterations() * archive.bytes);
}

void BM_unzipTool(benchmark::State& state) {
  const Archive& archive = benchArchive();
  const std::string command =
      "unzip -q -o '" + archive.path + "' -d '" + archive.dir.join("tool") + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
  }
  state.SetBytesProcessed(state.iterations() * archive.bytes);
}

BENCHMARK(BM_unzipTo)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_unzipTool)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Keeps each benchmark's real time per iteration for the ratio line.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("archive: %.1f MB, %d files\n", benchArchive().bytes / 1e6, kFiles);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.times.find("BM_unzipTo/min_time:2.000/real_time");
  const auto tool = reporter.times.find("BM_unzipTool/min_time:2.000/real_time");
  if (ours != reporter.times.end() && tool != reporter.times.end() && tool->second > 0) {
    std::printf("unzipTo / unzip -q -o: %.2fx (target: at most 1.20x)\n",
                ours->second / tool->second);
  }
  benchmark::Shutdown();
  return 0;
}
