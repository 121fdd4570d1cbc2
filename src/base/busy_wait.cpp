#include "base/busy_wait.h"

#include <array>
#include <chrono>
#include <thread>

namespace tv {
namespace {

// 5 s in all: a scan or a closing game usually lets go within the first.
constexpr std::array<int, 9> kWaitsMs = {50, 100, 200, 350, 500, 700, 900, 1000, 1200};

}  // namespace

bool waitBeforeBusyRetry(int attempt) {
  if (attempt < 0 || attempt >= static_cast<int>(kWaitsMs.size())) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(kWaitsMs[static_cast<size_t>(attempt)]));
  return true;
}

}  // namespace tv
