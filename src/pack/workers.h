// A pool of worker threads fed through a hand-over: the shape that both
// network phases of a synchronisation share.
#pragma once

#include <system_error>
#include <thread>
#include <vector>

#include "base/context.h"
#include "pack/hand_off.h"

namespace tv {

// Starts up to `workers` threads, or none when the system refuses the first.
template <class Worker>
std::vector<std::thread> startWorkers(int workers, const Worker& worker) {
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(workers));
  for (int i = 0; i < workers; ++i) {
    try {
      threads.emplace_back(worker);
    } catch (const std::system_error&) {
      break;
    }
  }
  return threads;
}

// Calls work(item) for the items in list order on up to `workers` threads,
// and returns once every item handed out has been worked on. Nothing more
// is handed out once ctx ends. When the system refuses a thread, the ones
// already running take the whole list; when it refuses the first, the
// calling thread works through the list itself.
template <class T, class Work>
void runWorkers(const ContextPtr& ctx, int workers, const std::vector<T>& items, Work&& work) {
  HandOff<const T*> queue(ctx);
  auto worker = [&] {
    while (auto next = queue.take()) work(**next);
  };

  std::vector<std::thread> threads = startWorkers(workers, worker);
  for (const T& item : items) {
    if (ctx->done()) break;
    if (threads.empty()) {
      work(item);
    } else if (!queue.give(&item)) {
      break;
    }
  }
  queue.close();
  for (auto& t : threads) t.join();
}

}  // namespace tv
