#include "base/slim_lock.h"

namespace tv {

void SlimLock::lock() noexcept { mutex_.lock(); }
void SlimLock::unlock() noexcept { mutex_.unlock(); }
bool SlimLock::try_lock() noexcept { return mutex_.try_lock(); }

void SlimCondition::notify_one() noexcept { cv_.notify_one(); }
void SlimCondition::notify_all() noexcept { cv_.notify_all(); }

void SlimCondition::wait(std::unique_lock<SlimLock>& held) noexcept {
  // The condition variable takes the std::mutex inside the held lock; it is
  // lent for the wait and given back still held.
  std::unique_lock<std::mutex> inner(held.mutex()->mutex_, std::adopt_lock);
  cv_.wait(inner);
  (void)inner.release();
}

void SlimCondition::waitAtMost(std::unique_lock<SlimLock>& held,
                               std::chrono::milliseconds most) noexcept {
  std::unique_lock<std::mutex> inner(held.mutex()->mutex_, std::adopt_lock);
  cv_.wait_for(inner, most);
  (void)inner.release();
}

}  // namespace tv
