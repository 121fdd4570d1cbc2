#include "base/context.h"

#include <set>
#include <utility>
#include <vector>

#include "base/process_thread.h"

namespace tv {

namespace {

// One thread for every deadline in the process: it sleeps until the
// earliest one and ends the contexts whose time has come. Contexts are held
// weakly, so a context that is gone costs nothing but its entry, which its
// destructor removes.
class DeadlineTimer {
 public:
  static DeadlineTimer& instance() {
    // Never destroyed: contexts may end during static destruction.
    static DeadlineTimer* timer = new DeadlineTimer();
    return *timer;
  }

  uint64_t add(Clock::time_point when, std::weak_ptr<Context> ctx) {
    std::lock_guard lock(mu_);
    uint64_t id = nextId_++;
    queue_.emplace(when, id);
    entries_.emplace(id, Entry{when, std::move(ctx)});
    // Until a refused thread starts, the context ends only when cancelled
    // (the transports still get the remaining time as their own timeouts).
    thread_.startOnce([this] { run(); });
    cv_.notify_one();
    return id;
  }

  void remove(uint64_t id) {
    std::lock_guard lock(mu_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    queue_.erase({it->second.when, id});
    entries_.erase(it);
  }

 private:
  struct Entry {
    Clock::time_point when;
    std::weak_ptr<Context> ctx;
  };

  void run() {
    std::unique_lock lock(mu_);
    while (true) {
      if (queue_.empty()) {
        cv_.wait(lock);
        continue;
      }
      auto [when, id] = *queue_.begin();
      if (Clock::now() < when) {
        cv_.wait_until(lock, when);
        continue;
      }
      queue_.erase(queue_.begin());
      auto it = entries_.find(id);
      std::weak_ptr<Context> weak = std::move(it->second.ctx);
      entries_.erase(it);
      // Ending runs hooks and may drop the last reference, whose destructor
      // calls remove(): neither may happen under the timer's lock.
      lock.unlock();
      if (ContextPtr ctx = weak.lock()) ctx->endByDeadline();
      lock.lock();
    }
  }

  SlimLock mu_;
  SlimCondition cv_;
  std::set<std::pair<Clock::time_point, uint64_t>> queue_;
  std::map<uint64_t, Entry> entries_;
  uint64_t nextId_ = 1;
  ProcessThread thread_;
};

}  // namespace

Context::Context(PrivateTag, ContextPtr parent) : parent_(std::move(parent)) {}

Context::~Context() {
  if (timerId_ != 0) DeadlineTimer::instance().remove(timerId_);
  if (parent_) {
    std::lock_guard lock(parent_->mu_);
    parent_->children_.erase(this);
  }
}

ContextPtr Context::background() {
  static const ContextPtr root = std::make_shared<Context>(PrivateTag{}, nullptr);
  return root;
}

ContextPtr Context::makeChild(const ContextPtr& parent) {
  auto child = std::make_shared<Context>(PrivateTag{}, parent);
  if (!parent) return child;
  child->deadline_ = parent->deadline();
  child->limits_ = parent->limits_;
  std::optional<ErrorKind> parentEnded;
  {
    std::lock_guard lock(parent->mu_);
    parentEnded = parent->ended_;
    if (!parentEnded) parent->children_.emplace(child.get(), child);
  }
  if (parentEnded) child->end(*parentEnded);
  return child;
}

ContextPtr Context::withCancel(const ContextPtr& parent) { return makeChild(parent); }

ContextPtr Context::withDeadline(const ContextPtr& parent, Clock::time_point deadline) {
  ContextPtr child = makeChild(parent);
  if (child->deadline_ && *child->deadline_ <= deadline) return child;  // the parent's comes first
  child->deadline_ = deadline;
  if (Clock::now() >= deadline) {
    child->end(ErrorKind::DeadlineExceeded);
    return child;
  }
  uint64_t id = DeadlineTimer::instance().add(deadline, child);
  std::lock_guard lock(child->mu_);
  child->timerId_ = id;
  return child;
}

ContextPtr Context::withTimeout(const ContextPtr& parent, Clock::duration timeout) {
  return withDeadline(parent, Clock::now() + timeout);
}

ContextPtr Context::withTransferLimits(const ContextPtr& parent, const TransferLimits& limits) {
  ContextPtr child = makeChild(parent);
  child->limits_ = std::make_shared<const TransferLimits>(limits);
  return child;
}

const TransferLimits& Context::transferLimits() const {
  static const TransferLimits defaults;
  return limits_ ? *limits_ : defaults;
}

void Context::cancel() { end(ErrorKind::Cancelled); }

void Context::endByDeadline() { end(ErrorKind::DeadlineExceeded); }

void Context::end(ErrorKind kind) {
  std::vector<std::weak_ptr<Context>> children;
  {
    std::lock_guard lock(mu_);
    if (ended_) return;
    ended_ = kind;
    for (auto& [key, child] : children_) children.push_back(child);
    children_.clear();
  }
  endedCv_.notify_all();
  // Hooks run one at a time; each is taken out of the table before it runs,
  // so a handle destroyed meanwhile either removes it or waits for it.
  while (true) {
    std::function<void()> hook;
    {
      std::lock_guard lock(mu_);
      if (hooks_.empty()) {
        runningHook_ = 0;
        break;
      }
      auto it = hooks_.begin();
      runningHook_ = it->first;
      runningThread_ = std::this_thread::get_id();
      hook = std::move(it->second);
      hooks_.erase(it);
    }
    hook();
    {
      std::lock_guard lock(mu_);
      runningHook_ = 0;
    }
    endedCv_.notify_all();
  }
  for (auto& weak : children) {
    if (ContextPtr child = weak.lock()) child->end(kind);
  }
}

bool Context::done() const {
  std::lock_guard lock(mu_);
  return ended_.has_value();
}

std::optional<Error> Context::err() const {
  std::lock_guard lock(mu_);
  if (!ended_) return std::nullopt;
  if (*ended_ == ErrorKind::DeadlineExceeded)
    return Error(kDeadlineText, ErrorKind::DeadlineExceeded);
  return Error(kCancelledText, ErrorKind::Cancelled);
}

std::optional<Clock::time_point> Context::deadline() const { return deadline_; }

std::optional<Clock::duration> Context::remaining() const {
  if (!deadline_) return std::nullopt;
  return *deadline_ - Clock::now();
}

Context::Hook Context::onDone(std::function<void()> hook) {
  {
    std::lock_guard lock(mu_);
    if (!ended_) {
      uint64_t id = nextHookId_++;
      hooks_.emplace(id, std::move(hook));
      return Hook(shared_from_this(), id);
    }
  }
  hook();
  return Hook();
}

void Context::removeHook(uint64_t id) {
  std::unique_lock lock(mu_);
  hooks_.erase(id);
  // Wait for a run under way on another thread; a hook that drops its own
  // handle while it runs must not wait for itself.
  const auto self = std::this_thread::get_id();
  endedCv_.wait(lock, [&] { return runningHook_ != id || runningThread_ == self; });
}

Status Context::sleepFor(Clock::duration duration) {
  std::unique_lock lock(mu_);
  endedCv_.wait_for(lock, duration, [&] { return ended_.has_value(); });
  lock.unlock();
  if (auto e = err()) return *e;
  return {};
}

Context::Hook::Hook(Hook&& other) noexcept : ctx_(std::move(other.ctx_)), id_(other.id_) {
  other.id_ = 0;
}

Context::Hook& Context::Hook::operator=(Hook&& other) noexcept {
  if (this != &other) {
    reset();
    ctx_ = std::move(other.ctx_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

Context::Hook::~Hook() { reset(); }

void Context::Hook::reset() {
  if (ctx_ && id_ != 0) ctx_->removeHook(id_);
  ctx_.reset();
  id_ = 0;
}

}  // namespace tv
