// The one pool of worker threads for work spread over a list: the workers
// take turns at the list (runLocalWorkers), or are fed one item at a time
// through a hand-over (runWorkers). Both start their threads through
// startWorkers and go on with the threads that did start when the system
// refuses some.
#pragma once

#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/hand_off.h"

namespace tv {

// Starts up to `workers` threads, or none when the system refuses the first.
template <class Worker>
std::vector<std::thread> startWorkers(int workers, const Worker& worker) {
  std::vector<std::thread> threads;
  if (workers <= 0) return threads;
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

struct WorkerOptions {
  // The calling thread is one of the `workers` and takes items beside the
  // threads it starts (work that is over before more threads would pay for
  // their start). Otherwise it only waits for them, and works through the
  // list itself when the system gives none.
  bool callerWorks = false;
  // When given, only the first *active workers take items: the others finish
  // the item they hold and stop.
  const std::atomic<int>* active = nullptr;
};

// Calls work(item) for every item on up to `workers` threads, each of which
// takes the next item in list order when it is free: for work where a
// hand-over per item would cost more than it buys (local work of
// microseconds an item, or thousands of small downloads, each of which
// would wake every waiting thread). Nothing more is taken once ctx ends. With no workers, or
// when the system refuses every thread, the calling thread works through the list itself. A list
// that makes its items when asked (a packed one) hands each worker the item made.
template <class List, class Work>
void runLocalWorkers(const ContextPtr& ctx, int workers, const List& items, Work&& work,
                     const WorkerOptions& options = {}) {
  // Asking the context for every item would have the workers queue at its lock.
  std::atomic<bool> ended{false};
  const Context::Hook endHook = ctx->onDone([&] { ended.store(true); });
  std::atomic<size_t> next{0};
  std::atomic<int> ids{0};
  const std::atomic<int>* const active = options.active;
  auto worker = [&] {
    const int id = ids.fetch_add(1, std::memory_order_relaxed);
    while (!ended.load(std::memory_order_relaxed)) {
      // The first worker never stops early, so that every item is taken.
      if (active && id > 0 && id >= active->load(std::memory_order_relaxed)) return;
      const size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= items.size()) return;
      work(items[i]);
    }
  };
  std::vector<std::thread> threads =
      startWorkers(options.callerWorks ? workers - 1 : workers, worker);
  if (options.callerWorks || threads.empty()) worker();
  for (auto& t : threads) t.join();
}

}  // namespace tv
