#include "net/transfer_watch.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "base/process_thread.h"
#include "base/slim_lock.h"
#include "base/text.h"
#include "net/http_transport.h"

namespace tv {

namespace {

enum class Verdict : int { None, Idle, Slow };

// How many samples of the byte count a slow window holds: the rate is
// judged over the window to within this fraction of it.
constexpr int kSamplesPerWindow = 16;

int64_t ticks(Clock::time_point t) { return t.time_since_epoch().count(); }
Clock::time_point fromTicks(int64_t n) { return Clock::time_point(Clock::duration(n)); }

std::string rateText(int64_t bytesPerSecond) {
  if (bytesPerSecond % 1024 == 0)
    return format("%lld КиБ/с", static_cast<long long>(bytesPerSecond / 1024));
  return format("%lld Б/с", static_cast<long long>(bytesPerSecond));
}

}  // namespace

struct TransferWatch::State {
  State(ContextPtr request, const TransferLimits& limits)
      : request(std::move(request)), limits(limits), start(Clock::now()) {
    lastByte = ticks(start);
    samples.push_back({start, 0});
  }

  // When the watchdog must first check the transfer; max when never.
  Clock::time_point firstCheck() const {
    Clock::time_point due = Clock::time_point::max();
    if (limits.idle > Clock::duration::zero()) due = start + limits.idle;
    if (limits.slowWindow > Clock::duration::zero() && limits.minRate > 0) {
      due = std::min(due, start + sampleStep());
    }
    return due;
  }

  // How often the byte count is sampled for the slow rule.
  Clock::duration sampleStep() const {
    return std::max<Clock::duration>(limits.slowWindow / kSamplesPerWindow,
                                     std::chrono::milliseconds(1));
  }

  // The rule the transfer breaks at now, if any, and when to look again.
  // Only the watchdog's thread calls it.
  Verdict check(Clock::time_point now, Clock::time_point& next) {
    const Clock::time_point last = fromTicks(lastByte.load());
    const int64_t bytes = total.load();
    next = Clock::time_point::max();
    if (limits.idle > Clock::duration::zero()) {
      if (now - last >= limits.idle) return Verdict::Idle;
      next = last + limits.idle;
    }
    if (limits.slowWindow <= Clock::duration::zero() || limits.minRate <= 0) return Verdict::None;
    const Clock::duration step = sampleStep();
    if (now - samples.back().when >= step) samples.push_back({now, bytes});
    // The oldest sample kept is the latest one a whole window old.
    const Clock::time_point windowStart = now - limits.slowWindow;
    while (samples.size() >= 2 && samples[1].when <= windowStart) samples.pop_front();
    const Sample& base = samples.front();
    if (base.when <= windowStart) {
      const double seconds = std::chrono::duration<double>(now - base.when).count();
      if (static_cast<double>(bytes - base.bytes) < static_cast<double>(limits.minRate) * seconds) {
        return Verdict::Slow;
      }
    }
    next = std::min(next, now + step);
    return Verdict::None;
  }

  struct Sample {
    Clock::time_point when;
    int64_t bytes;
  };

  const ContextPtr request;
  const TransferLimits limits;
  const Clock::time_point start;
  std::atomic<int64_t> lastByte{0};  // Clock ticks of the last arrival
  std::atomic<int64_t> total{0};
  std::atomic<int> verdict{static_cast<int>(Verdict::None)};
  std::deque<Sample> samples;  // the watchdog's thread only
};

namespace {

// The one thread that checks every watched transfer: it sleeps until the
// earliest moment one of them could break a rule.
class Watchdog {
 public:
  static Watchdog& instance() {
    // Never destroyed: transfers may still run while static destructors do.
    static Watchdog* watchdog = new Watchdog();
    return *watchdog;
  }

  void add(const std::shared_ptr<TransferWatch::State>& state) {
    bool wake = false;
    {
      std::lock_guard lock(mu_);
      watched_.emplace(state.get(), state);
      // Until a refused thread starts, the transfers are unwatched; each
      // still has the platform's timeouts.
      thread_.startOnce([this] { run(); });
      // A watchdog that looks again before this transfer needs it is let
      // sleep: a wake for each of thousands of short requests bought nothing.
      wake = state->firstCheck() < wakeAt_;
    }
    if (wake) cv_.notify_one();
  }

  void remove(const TransferWatch::State* state) {
    std::lock_guard lock(mu_);
    watched_.erase(state);
  }

 private:
  void run() {
    std::unique_lock lock(mu_);
    while (true) {
      wakeAt_ = Clock::time_point::min();  // awake: every transfer is looked at before it sleeps
      const Clock::time_point now = Clock::now();
      Clock::time_point next = Clock::time_point::max();
      std::vector<std::shared_ptr<TransferWatch::State>> ended;
      for (auto& [key, state] : watched_) {
        if (state->verdict.load() != static_cast<int>(Verdict::None)) continue;
        Clock::time_point again;
        Verdict verdict = state->check(now, again);
        if (verdict != Verdict::None) {
          state->verdict.store(static_cast<int>(verdict));
          ended.push_back(state);
        } else {
          next = std::min(next, again);
        }
      }
      if (!ended.empty()) {
        // Cancelling runs the transports' hooks: never under this lock.
        lock.unlock();
        for (auto& state : ended) state->request->cancel();
        ended.clear();
        lock.lock();
        continue;
      }
      wakeAt_ = next;
      if (next == Clock::time_point::max()) {
        cv_.wait(lock);
      } else {
        cv_.wait_until(lock, next);
      }
    }
  }

  SlimLock mu_;  // guards watched_, wakeAt_ and thread_; never held while a context ends
  SlimCondition cv_;
  std::map<const TransferWatch::State*, std::shared_ptr<TransferWatch::State>> watched_;
  ProcessThread thread_;
  // When the watchdog looks next on its own; min while it is looking.
  Clock::time_point wakeAt_ = Clock::time_point::min();
};

}  // namespace

TransferWatch::TransferWatch(ContextPtr request, const TransferLimits& limits)
    : state_(std::make_shared<State>(std::move(request), limits)) {
  Watchdog::instance().add(state_);
}

TransferWatch::~TransferWatch() { Watchdog::instance().remove(state_.get()); }

void TransferWatch::received(int64_t bytes) {
  state_->total.fetch_add(bytes);
  state_->lastByte.store(ticks(Clock::now()));
}

Status TransferWatch::verdict(const std::string& url) const {
  const TransferLimits& limits = state_->limits;
  switch (static_cast<Verdict>(state_->verdict.load())) {
    case Verdict::None:
      return {};
    case Verdict::Idle:
      return Error("запрос " + url + ": сервер не присылает данных " + secondsText(limits.idle))
          .because(Reason::NoConnection);
    case Verdict::Slow:
      return Error("запрос " + url + ": слишком медленно, меньше " + rateText(limits.minRate) +
                   " за " + secondsText(limits.slowWindow))
          .because(Reason::NoConnection);
  }
  return {};
}

}  // namespace tv
