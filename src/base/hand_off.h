// A queue without buffer between one giver and a pool of workers: an item
// changes hands only when a worker takes it, so work is handed out no faster
// than the workers get free.
#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include "base/context.h"
#include "base/slim_lock.h"

namespace tv {

template <class T>
class HandOff {
 public:
  // A hand-over that waits is given up when ctx ends.
  explicit HandOff(const ContextPtr& ctx) {
    endHook_ = ctx->onDone([this] {
      std::lock_guard lock(mu_);
      ended_ = true;
      changed_.notify_all();
    });
  }
  HandOff(const HandOff&) = delete;
  HandOff& operator=(const HandOff&) = delete;

  // Waits until a worker has taken the item. False, with the item not handed
  // over, when the context ended first or the queue is closed.
  bool give(T item) {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return !slot_ || ended_ || closed_; });
    if (ended_ || closed_) return false;
    slot_.emplace(std::move(item));
    const unsigned long long mine = ++given_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return taken_ >= mine || ended_; });
    if (taken_ >= mine) return true;
    slot_.reset();  // nobody took it before the end: withdraw it
    changed_.notify_all();
    return false;
  }

  // The next item; none once the queue is closed and empty, or once the
  // context ended: an item still waiting then is the giver's to withdraw,
  // so nothing is handed out after the end, whoever wakes first.
  std::optional<T> take() {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return slot_ || closed_ || ended_; });
    if (!slot_ || ended_) return std::nullopt;
    std::optional<T> item = std::move(slot_);
    slot_.reset();
    ++taken_;
    changed_.notify_all();
    return item;
  }

  // Workers waiting in take return none once the slot is empty.
  void close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    changed_.notify_all();
  }

 private:
  // Guards every field below.
  SlimLock mu_;
  SlimCondition changed_;
  std::optional<T> slot_;
  unsigned long long given_ = 0;
  unsigned long long taken_ = 0;
  bool ended_ = false;
  bool closed_ = false;
  // Declared last, so it is removed (and a running hook waited for) before
  // the fields it touches go.
  Context::Hook endHook_;
};

}  // namespace tv
