#include "base/worker_pool.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/context.h"

namespace tv {
namespace {

// Who worked on which item: each item's count, and the threads that took any.
class Tally {
 public:
  explicit Tally(size_t items) : counts_(items) {}

  void record(size_t item) {
    counts_[item].fetch_add(1);
    std::lock_guard lock(mu_);
    threads_.insert(std::this_thread::get_id());
  }
  [[nodiscard]] std::vector<int> counts() const {
    std::vector<int> out;
    for (const auto& c : counts_) out.push_back(c.load());
    return out;
  }
  [[nodiscard]] std::set<std::thread::id> threads() {
    std::lock_guard lock(mu_);
    return threads_;
  }

 private:
  std::vector<std::atomic<int>> counts_;
  std::mutex mu_;  // guards threads_
  std::set<std::thread::id> threads_;
};

std::vector<size_t> numbers(size_t n) {
  std::vector<size_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = i;
  return out;
}

// Every item is worked on exactly once, whether the calling thread works
// too or only waits; a caller that does not work takes no item while the
// system gives threads, and one that works alone takes them all.
TEST(WorkerPool, EveryItemIsWorkedOnOnce) {
  struct Case {
    int workers;
    bool callerWorks;
    size_t items;
  };
  const auto cases = std::to_array<Case>({
      {0, false, 50},
      {1, false, 50},
      {1, true, 50},
      {4, false, 1000},
      {4, true, 1000},
      {8, true, 3},
      {3, false, 0},
  });
  for (size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(testing::Message() << "case " << n);
    const std::vector<size_t> items = numbers(c.items);
    Tally tally(c.items);
    runLocalWorkers(Context::background(), c.workers, items, [&](size_t i) { tally.record(i); },
                    {.callerWorks = c.callerWorks});
    EXPECT_EQ(tally.counts(), std::vector<int>(c.items, 1));
    const bool callerTook = tally.threads().count(std::this_thread::get_id()) > 0;
    if (c.workers == 0 || (c.workers == 1 && c.callerWorks)) {
      EXPECT_EQ(tally.threads(), std::set{std::this_thread::get_id()});
    } else if (!c.callerWorks) {
      EXPECT_FALSE(callerTook);
    }
  }
}

// Workers past the active count stop before their next item, the first one
// never does: with one active, one thread takes every item; lowered while
// the workers run, the rest of the list is still worked through.
TEST(WorkerPool, OnlyTheActiveWorkersTakeItems) {
  const std::vector<size_t> items = numbers(400);
  {
    const std::atomic<int> active{1};
    Tally tally(items.size());
    runLocalWorkers(Context::background(), 4, items, [&](size_t i) { tally.record(i); },
                    {.active = &active});
    EXPECT_EQ(tally.counts(), std::vector<int>(items.size(), 1));
    EXPECT_EQ(tally.threads().size(), 1u);
  }
  {
    std::atomic<int> active{4};
    Tally tally(items.size());
    runLocalWorkers(Context::background(), 4, items,
                    [&](size_t i) {
                      if (i == 20) active.store(1);
                      tally.record(i);
                    },
                    {.active = &active});
    EXPECT_EQ(tally.counts(), std::vector<int>(items.size(), 1));
  }
}

// Once the context ends nothing more is taken: one worker, on its own
// thread or the caller's, stops after the item during which the context
// ended, and a context that ended before gets nothing done.
TEST(WorkerPool, NothingIsTakenOnceTheContextEnds) {
  struct Case {
    bool callerWorks;
    int cancelAt;  // the item during which the context ends; -1: before the start
  };
  const auto cases = std::to_array<Case>({{false, 5}, {true, 5}, {false, -1}, {true, -1}});
  for (size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(testing::Message() << "case " << n);
    const std::vector<size_t> items = numbers(20);
    const ContextPtr ctx = Context::withCancel(Context::background());
    if (c.cancelAt < 0) ctx->cancel();
    Tally tally(items.size());
    runLocalWorkers(ctx, 1, items,
                    [&](size_t i) {
                      tally.record(i);
                      if (static_cast<int>(i) == c.cancelAt) ctx->cancel();
                    },
                    {.callerWorks = c.callerWorks});
    std::vector<int> want(items.size(), 0);
    for (int i = 0; i <= c.cancelAt; ++i) want[static_cast<size_t>(i)] = 1;
    EXPECT_EQ(tally.counts(), want);
  }
}

// The pool fed through a hand-over: every item once, in list order when one
// worker takes them, and nothing handed out once the context ended.
TEST(WorkerPool, HandedOutItemsAreWorkedOnOnceUntilTheContextEnds) {
  const std::vector<size_t> items = numbers(300);
  {
    Tally tally(items.size());
    runWorkers(Context::background(), 6, items, [&](size_t i) { tally.record(i); });
    EXPECT_EQ(tally.counts(), std::vector<int>(items.size(), 1));
  }
  {
    const ContextPtr ctx = Context::withCancel(Context::background());
    std::vector<size_t> order;
    runWorkers(ctx, 1, items, [&](size_t i) {
      order.push_back(i);
      if (i == 9) ctx->cancel();
    });
    EXPECT_EQ(order, numbers(10));
  }
}

}  // namespace
}  // namespace tv
