// A lock and a condition variable for the locks that many threads share.
// On Windows they are the system's slim reader/writer lock and condition
// variable: the C++ library of the MinGW build waits on kernel events once a
// lock is held, and under Wine every such wait and wake is a round trip to
// its server, while a slim lock waits in the process. Elsewhere they are
// std::mutex and std::condition_variable, so that the thread sanitizer sees
// them as it sees any mutex.
//
// SlimLock works with std::lock_guard and std::unique_lock; SlimCondition
// takes a std::unique_lock<SlimLock> and has std::condition_variable's names.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tv {

class SlimLock {
 public:
  constexpr SlimLock() noexcept = default;
  SlimLock(const SlimLock&) = delete;
  SlimLock& operator=(const SlimLock&) = delete;

  void lock() noexcept;
  void unlock() noexcept;
  [[nodiscard]] bool try_lock() noexcept;

 private:
  friend class SlimCondition;
#ifdef _WIN32
  void* state_ = nullptr;  // an SRWLOCK, whose unlocked state is all zero
#else
  std::mutex mutex_;
#endif
};

class SlimCondition {
 public:
  SlimCondition() = default;
  SlimCondition(const SlimCondition&) = delete;
  SlimCondition& operator=(const SlimCondition&) = delete;

  void notify_one() noexcept;
  void notify_all() noexcept;

  // The lock is held again on return. A wake may be spurious.
  void wait(std::unique_lock<SlimLock>& held) noexcept;

  template <class Ready>
  void wait(std::unique_lock<SlimLock>& held, Ready ready) {
    while (!ready()) wait(held);
  }

  template <class Clock, class Duration>
  std::cv_status wait_until(std::unique_lock<SlimLock>& held,
                            const std::chrono::time_point<Clock, Duration>& when) {
    auto left = when - Clock::now();
    if (left <= Duration::zero()) return std::cv_status::timeout;
    waitAtMost(held, std::chrono::ceil<std::chrono::milliseconds>(left));
    return Clock::now() < when ? std::cv_status::no_timeout : std::cv_status::timeout;
  }

  template <class Clock, class Duration, class Ready>
  bool wait_until(std::unique_lock<SlimLock>& held,
                  const std::chrono::time_point<Clock, Duration>& when, Ready ready) {
    while (!ready()) {
      if (wait_until(held, when) == std::cv_status::timeout) return ready();
    }
    return true;
  }

  template <class Rep, class Period, class Ready>
  bool wait_for(std::unique_lock<SlimLock>& held,
                const std::chrono::duration<Rep, Period>& duration, Ready ready) {
    return wait_until(held, std::chrono::steady_clock::now() + duration, ready);
  }

 private:
  // Waits for a wake or until about `most` has passed, whichever is first.
  void waitAtMost(std::unique_lock<SlimLock>& held, std::chrono::milliseconds most) noexcept;

#ifdef _WIN32
  void* state_ = nullptr;  // a CONDITION_VARIABLE, whose initial state is all zero
#else
  std::condition_variable cv_;
#endif
};

}  // namespace tv
