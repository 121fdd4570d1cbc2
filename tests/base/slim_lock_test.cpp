/*
 * Checks that `SlimLock` and `SlimCondition` work with `std::unique_lock` as the standard pair
 * does: waits let go of the lock, wake on a notification or at their time, and return holding it
 * again.
 */
#include "base/slim_lock.h"

#include <gtest/gtest.h>

#include <thread>

namespace tv {
namespace {

using namespace std::chrono_literals;

// Tries from a second thread, as the caller may hold the lock itself. Joining makes `got` ready to
// read.
bool heldElsewhere(SlimLock& lock) {
  bool got = false;
  std::thread([&] {
    got = lock.try_lock();
    if (got) lock.unlock();
  }).join();
  return !got;
}

TEST(SlimCondition, HandsTurnsBackAndForthBetweenTwoThreads) {
  SlimLock mu;
  SlimCondition changed;
  int turn = 0;  // even: the main thread's turn, odd: the other's
  constexpr int kTurns = 2000;
  std::thread other([&] {
    std::unique_lock lock(mu);
    for (int i = 1; i < kTurns; i += 2) {
      changed.wait(lock, [&] { return turn == i; });
      ++turn;
      changed.notify_one();
    }
  });
  {
    std::unique_lock lock(mu);
    for (int i = 0; i < kTurns; i += 2) {
      changed.wait(lock, [&] { return turn == i; });
      ++turn;
      changed.notify_one();
    }
    // The other thread takes the last turn, 1999, so the main thread waits once more for 2000.
    changed.wait(lock, [&] { return turn == kTurns; });
  }
  other.join();
  EXPECT_EQ(turn, kTurns);
}

TEST(SlimCondition, TimedWaitsEndByTimeOrByWakeWithTheLockHeld) {
  SlimLock mu;
  SlimCondition changed;
  std::unique_lock lock(mu);

  EXPECT_EQ(changed.wait_until(lock, std::chrono::steady_clock::now() - 1s),
            std::cv_status::timeout);
  EXPECT_FALSE(changed.wait_for(lock, 20ms, [] { return false; }));
  EXPECT_TRUE(lock.owns_lock());
  EXPECT_TRUE(heldElsewhere(mu));

  bool ready = false;
  std::thread waker([&] {
    const std::lock_guard other(mu);
    ready = true;
    changed.notify_all();
  });
  // The waker can get the lock only once this wait releases it.
  EXPECT_TRUE(changed.wait_for(lock, 1h, [&] { return ready; }));
  EXPECT_TRUE(heldElsewhere(mu));
  lock.unlock();
  waker.join();
  EXPECT_FALSE(heldElsewhere(mu));
}

}  // namespace
}  // namespace tv
