#include <windows.h>

#include <algorithm>

#include "base/slim_lock.h"

namespace tv {
namespace {

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));

PSRWLOCK srw(void*& state) { return reinterpret_cast<PSRWLOCK>(&state); }
PCONDITION_VARIABLE condition(void*& state) {
  return reinterpret_cast<PCONDITION_VARIABLE>(&state);
}

}  // namespace

void SlimLock::lock() noexcept { AcquireSRWLockExclusive(srw(state_)); }
void SlimLock::unlock() noexcept { ReleaseSRWLockExclusive(srw(state_)); }
bool SlimLock::try_lock() noexcept { return TryAcquireSRWLockExclusive(srw(state_)) != 0; }

void SlimCondition::notify_one() noexcept { WakeConditionVariable(condition(state_)); }
void SlimCondition::notify_all() noexcept { WakeAllConditionVariable(condition(state_)); }

void SlimCondition::wait(std::unique_lock<SlimLock>& held) noexcept {
  SleepConditionVariableSRW(condition(state_), srw(held.mutex()->state_), INFINITE, 0);
}

void SlimCondition::waitAtMost(std::unique_lock<SlimLock>& held,
                               std::chrono::milliseconds most) noexcept {
  // INFINITE is the largest DWORD; a longer wait is cut short, and the
  // caller, which looks at the clock again, waits once more.
  auto ms =
      static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(most.count(), 0, INFINITE - 1));
  SleepConditionVariableSRW(condition(state_), srw(held.mutex()->state_), ms, 0);
}

}  // namespace tv
