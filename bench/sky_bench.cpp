// The sky picture at scale 1 and 2, with one render worker and with one per
// logical processor. Reports evaluations of the scene's colour per second;
// the speed-up is the ratio of the two rows of one scale.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "art/sky.h"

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

// One worker against all, alternately, so both see the same machine load;
// the best time of each is kept, since other work on a shared machine only
// ever adds time. "per_processor" is the speed-up divided by the number of
// logical processors; the target is at least 0.7.
void BM_SpeedUp(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  double one = 1e9, many = 1e9;
  for (auto _ : state) {
    one = std::min(one, secondsFor(scale, 1));
    many = std::min(many, secondsFor(scale, all));
  }
  state.counters["speedup"] = one / many;
  state.counters["per_processor"] = one / many / all;
  state.counters["processors"] = all;
}

BENCHMARK(BM_SpeedUp)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
