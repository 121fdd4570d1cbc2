#include "base/progress.h"

#include <atomic>
#include <memory>

namespace tv {

namespace {

// What the copies of one counter share.
struct ByteSums {
  std::atomic<int64_t> received{0};
  std::atomic<int64_t> total{0};
};

void reportSums(const ProgressFn& progress, const std::string& phase, int64_t done, int64_t total) {
  if (!progress) return;
  Progress p;
  p.Phase = phase;
  p.BytesDone = done;
  p.BytesAll = total;
  progress(p);
}

}  // namespace

OnBytes reportBytes(const ProgressFn& progress, const std::string& phase, int64_t total) {
  return reportDownloadBytes(progress, phase, total).onBytes;
}

ByteCounter reportDownloadBytes(const ProgressFn& progress, const std::string& phase,
                                int64_t total) {
  auto sums = std::make_shared<ByteSums>();
  sums->total = total;
  reportSums(progress, phase, 0, total);
  ByteCounter counter;
  counter.onBytes = [progress, phase, sums](int64_t n) {
    reportSums(progress, phase, sums->received.fetch_add(n) + n, sums->total.load());
  };
  counter.onLength = [progress, phase, sums](int64_t length, int64_t /*from*/) {
    if (length <= 0) return;
    sums->total = length;
    reportSums(progress, phase, sums->received.load(), length);
  };
  return counter;
}

}  // namespace tv
