// How long a transfer may go without progress. They travel with the context
// a request runs under, so that one caller's requests can be held to other
// limits than the process's.
#pragma once

#include <chrono>
#include <cstdint>

namespace tv {

// A request fails when it cannot connect in `connect`, when no byte of the
// response arrives for `idle`, or when fewer than `minRate` bytes a second
// arrive on average over `slowWindow`; a body without Content-Length fails
// once it passes `unsizedCap`. A slow transfer that keeps moving has no time
// limit. A zero duration or rate switches its rule off. The defaults are the
// limits players run with.
struct TransferLimits {
  std::chrono::steady_clock::duration connect = std::chrono::seconds(15);
  std::chrono::steady_clock::duration idle = std::chrono::seconds(30);
  std::chrono::steady_clock::duration slowWindow = std::chrono::seconds(60);
  int64_t minRate = 1024;
  int64_t unsizedCap = int64_t{1024} * 1024 * 1024;
};

}  // namespace tv
