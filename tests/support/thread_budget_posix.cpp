#include "support/thread_budget.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace {

// Thread starts still allowed; below zero there is no budget.
std::atomic<int> startsLeft{-1};

}  // namespace

// Stands in front of the C library's (or a sanitizer's) pthread_create for
// the whole test program, which std::thread calls through.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) noexcept {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  // A sanitizer's runtime linked into the program has its own pthread_create,
  // which has to see every thread too: LeakSanitizer, for one, scans only the
  // stacks of the threads it knows.
  static const auto next = [] {
    if (void* sanitizer = dlsym(RTLD_DEFAULT, "__interceptor_pthread_create")) {
      return reinterpret_cast<Create>(sanitizer);
    }
    return reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  }();
  for (int left = startsLeft.load(); left >= 0;) {
    if (left == 0) return EAGAIN;
    if (startsLeft.compare_exchange_weak(left, left - 1)) break;
  }
  return next(thread, attr, start, arg);
}

namespace tv::test {

ThreadBudget::ThreadBudget(int threads) { startsLeft = threads; }
ThreadBudget::~ThreadBudget() { startsLeft = -1; }

}  // namespace tv::test
