#include "base/progress.h"

#include <atomic>
#include <memory>

namespace tv {

OnBytes reportBytes(const ProgressFn& progress, const std::string& phase, int64_t total) {
  Progress start;
  start.Phase = phase;
  start.BytesAll = total;
  if (progress) progress(start);
  auto received = std::make_shared<std::atomic<int64_t>>(0);
  return [progress, phase, total, received](int64_t n) {
    Progress p;
    p.Phase = phase;
    p.BytesDone = received->fetch_add(n) + n;
    p.BytesAll = total;
    if (progress) progress(p);
  };
}

}  // namespace tv
