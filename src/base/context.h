// Cancellation contexts: a tree of contexts, each ended by its own cancel,
// by its deadline or by its parent's end. Blocking I/O registers a hook that
// aborts it when the context ends (a closed handle, a flag a poll loop reads).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/error.h"
#include "base/slim_lock.h"
#include "base/transfer_limits.h"

namespace tv {

using Clock = std::chrono::steady_clock;

class Context;
using ContextPtr = std::shared_ptr<Context>;

// The texts of a context that ended.
inline constexpr const char* kCancelledText = "операция отменена";
inline constexpr const char* kDeadlineText = "время ожидания истекло";

class Context : public std::enable_shared_from_this<Context> {
 public:
  // A context that never ends.
  static ContextPtr background();
  static ContextPtr withCancel(const ContextPtr& parent);
  static ContextPtr withDeadline(const ContextPtr& parent, Clock::time_point deadline);
  static ContextPtr withTimeout(const ContextPtr& parent, Clock::duration timeout);
  // A child under which every transfer is held to limits instead of the
  // ones its parent holds them to.
  static ContextPtr withTransferLimits(const ContextPtr& parent, const TransferLimits& limits);

  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context();

  // Ends this context and its children with the cancelled kind; a no-op once ended.
  void cancel();

  bool done() const;
  // The reason once ended: Cancelled or DeadlineExceeded, with its text.
  std::optional<Error> err() const;
  // The earliest deadline of this context and its parents.
  std::optional<Clock::time_point> deadline() const;
  // Time left until the deadline; none without a deadline; zero or less when past.
  std::optional<Clock::duration> remaining() const;
  // The limits of the nearest context that set them; the defaults when none did.
  const TransferLimits& transferLimits() const;

  // Registration of a hook that runs once when the context ends; at once, on
  // the calling thread, when it has already ended. Destroying the handle
  // removes the hook and waits for a run of it that is under way, so the hook
  // never outlives what it touches.
  class Hook {
   public:
    Hook() = default;
    Hook(Hook&& other) noexcept;
    Hook& operator=(Hook&& other) noexcept;
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;
    ~Hook();
    void reset();

   private:
    friend class Context;
    Hook(std::shared_ptr<Context> ctx, uint64_t id) : ctx_(std::move(ctx)), id_(id) {}
    std::shared_ptr<Context> ctx_;
    uint64_t id_ = 0;
  };
  [[nodiscard]] Hook onDone(std::function<void()> hook);

  // Sleeps for the duration or until the context ends; the context's error
  // when it ended first.
  Status sleepFor(Clock::duration duration);

 private:
  struct PrivateTag {};

 public:
  Context(PrivateTag, ContextPtr parent);

 private:
  static ContextPtr makeChild(const ContextPtr& parent);
  void end(ErrorKind kind);

 public:
  // Called by the process's deadline timer.
  void endByDeadline();

 private:
  void removeHook(uint64_t id);

  const ContextPtr parent_;
  std::optional<Clock::time_point> deadline_;
  // Shared with the children, which take it as they are made; never changed.
  std::shared_ptr<const TransferLimits> limits_;

  // Guards everything below. No two contexts' mutexes are ever held at once:
  // a parent copies its children out before ending them.
  mutable SlimLock mu_;
  SlimCondition endedCv_;
  std::optional<ErrorKind> ended_;
  uint64_t nextHookId_ = 1;
  std::map<uint64_t, std::function<void()>> hooks_;
  uint64_t runningHook_ = 0;  // id of the hook running now, 0 when none
  std::map<const Context*, std::weak_ptr<Context>> children_;
  std::thread::id runningThread_;  // the thread running runningHook_
  uint64_t timerId_ = 0;           // entry in the deadline timer, 0 when none
};

// A child context that belongs to one scope: cancelled when the owner ends,
// on every way out, so that its deadline's timer entry goes with it and
// nothing started under it runs on. The parent goes on.
class ScopedContext {
 public:
  explicit ScopedContext(ContextPtr ctx) : ctx_(std::move(ctx)) {}
  ~ScopedContext() { ctx_->cancel(); }
  ScopedContext(const ScopedContext&) = delete;
  ScopedContext& operator=(const ScopedContext&) = delete;

  [[nodiscard]] const ContextPtr& get() const { return ctx_; }
  Context* operator->() const { return ctx_.get(); }

 private:
  const ContextPtr ctx_;
};

}  // namespace tv
