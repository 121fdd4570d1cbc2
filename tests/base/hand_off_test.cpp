#include "base/hand_off.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "base/context.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

TEST(HandOff, GivesOnlyWhenAWorkerTakesAndGivesUpWhenTheContextEnds) {
  auto ctx = Context::withCancel(Context::background());
  HandOff<int> queue(ctx);
  std::atomic<int> given{0};
  std::atomic<bool> lastRefused{false};
  std::thread giver([&] {
    for (int i = 1; i <= 3; ++i) {
      if (!queue.give(i)) {
        lastRefused = true;
        return;
      }
      ++given;
    }
  });
  EXPECT_EQ(queue.take(), 1);
  std::this_thread::sleep_for(50ms);
  // The second item waits in the hand-over until someone takes it.
  EXPECT_EQ(given.load(), 1);
  EXPECT_EQ(queue.take(), 2);
  std::this_thread::sleep_for(50ms);
  ctx->cancel();
  giver.join();
  EXPECT_EQ(given.load(), 2);
  EXPECT_TRUE(lastRefused.load());
  queue.close();
  EXPECT_EQ(queue.take(), std::nullopt);  // the withdrawn item is gone
}

TEST(HandOff, NothingIsTakenOnceTheContextEnded) {
  auto ctx = Context::withCancel(Context::background());
  HandOff<int> queue(ctx);
  std::atomic<bool> refused{false};
  std::thread giver([&] { refused = !queue.give(1); });
  std::this_thread::sleep_for(50ms);  // the item now waits in the hand-over
  ctx->cancel();
  // A worker that comes for it after the end gets nothing, even before the
  // giver has woken to withdraw it.
  EXPECT_EQ(queue.take(), std::nullopt);
  giver.join();
  EXPECT_TRUE(refused.load());
}

}  // namespace
}  // namespace tv
