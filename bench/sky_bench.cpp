// The sky picture at scale 1 and 2, with one render worker and with one per
// logical processor. Reports evaluations of the scene's colour per second;
// then rounds of one worker against all, each round's speed-up printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "art/sky.h"
#include "rounds.h"

namespace {

void BM_RenderScene(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  const int workers = static_cast<int>(state.range(1));
  int64_t evaluations = 0;
  for (auto _ : state) {
    const tv::Image img = tv::renderScene(scale, workers);
    benchmark::DoNotOptimize(img.rgba.data());
    evaluations += int64_t(img.w) * img.h * 4;  // four samples per pixel
  }
  state.counters["evaluations/s"] =
      benchmark::Counter(double(evaluations), benchmark::Counter::kIsRate);
  state.counters["workers"] = workers;
}

void Arguments(benchmark::internal::Benchmark* b) {
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int scale : {1, 2}) {
    b->Args({scale, 1});
    if (all > 1) b->Args({scale, all});
  }
}

// Real time: the work runs on other threads than the one that measures.
BENCHMARK(BM_RenderScene)->Apply(Arguments)->UseRealTime()->Unit(benchmark::kMillisecond);

double secondsFor(double scale, int workers) {
  const auto start = std::chrono::steady_clock::now();
  const tv::Image img = tv::renderScene(scale, workers);
  benchmark::DoNotOptimize(img.rgba.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// One worker against all, alternately, so both see the same machine load,
// for a number of rounds at each scale; every round is printed with its
// speed-up, then the medians. "per processor" is the speed-up divided by the
// number of logical processors; the target is at least 0.7.
static void speedUpRounds(int rounds) {
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (double scale : {1.0, 2.0}) {
    std::printf("speed-up at scale %.0f, 1 worker against %d\n", scale, all);
    std::printf("  %5s %12s %12s %9s %14s\n", "round", "1 worker ms", "all ms", "speed-up",
                "per processor");
    std::vector<double> one, many, speedUps;
    for (int round = 0; round < rounds; ++round) {
      one.push_back(secondsFor(scale, 1));
      many.push_back(secondsFor(scale, all));
      speedUps.push_back(one.back() / many.back());
      std::printf("  %5d %12.1f %12.1f %9.2f %14.2f\n", round + 1, one.back() * 1e3,
                  many.back() * 1e3, speedUps.back(), speedUps.back() / all);
    }
    const double median = tv::bench::median(speedUps);
    std::printf("  %5s %12.1f %12.1f %9.2f %14.2f   (target: >= 0.7 per processor)\n", "median",
                tv::bench::median(one) * 1e3, tv::bench::median(many) * 1e3, median, median / all);
  }
}

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  speedUpRounds(7);
  return 0;
}
