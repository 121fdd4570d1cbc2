#include "net/host_slots.h"

#include <atomic>
#include <map>
#include <mutex>

#include "base/slim_lock.h"
#include "base/text.h"
#include "net/http.h"
#include "net/http_transport.h"
#include "net/url.h"

namespace tv {
namespace {

struct Slots {
  SlimLock mu;  // guards taken
  SlimCondition freed;
  std::map<std::string, long> taken;  // per host, only those with some taken
};

Slots& slots() {
  static Slots* const one = new Slots;  // requests may outlive statics
  return *one;
}

}  // namespace

HostSlot::HostSlot(HostSlot&& other) noexcept : host_(std::move(other.host_)) {
  other.host_.clear();
}

HostSlot& HostSlot::operator=(HostSlot&& other) noexcept {
  if (this != &other) {
    release();
    host_ = std::move(other.host_);
    other.host_.clear();
  }
  return *this;
}

HostSlot::~HostSlot() { release(); }

void HostSlot::release() {
  if (host_.empty()) return;
  Slots& all = slots();
  {
    std::lock_guard lock(all.mu);
    auto held = all.taken.find(host_);
    if (held != all.taken.end() && --held->second <= 0) all.taken.erase(held);
  }
  host_.clear();
  all.freed.notify_all();
}

Result<HostSlot> takeHostSlot(const ContextPtr& ctx, const std::string& url) {
  const std::string host = lowerASCII(urlHostPort(url));
  if (host.empty() || carriesStreams(url)) return HostSlot();
  Slots& all = slots();
  // Set by the context's end; read under the lock, so that a wake cannot
  // fall between the look and the wait.
  std::atomic<bool> ended{false};
  const Context::Hook hook = ctx->onDone([&] {
    {
      std::lock_guard lock(all.mu);
      ended.store(true);
    }
    all.freed.notify_all();
  });
  std::unique_lock lock(all.mu);
  for (;;) {
    if (ended.load()) {
      lock.unlock();
      if (auto why = ctx->err()) return *why;
      return Error(kCancelledText, ErrorKind::Cancelled);
    }
    long& taken = all.taken[host];
    if (taken < kConnectionsPerHost) {
      ++taken;
      return HostSlot(host);
    }
    if (carriesStreams(url)) return HostSlot();
    all.freed.wait(lock);
  }
}

void hostCarriesStreams() {
  Slots& all = slots();
  { std::lock_guard lock(all.mu); }  // a waiter between its look and its wait is then waiting
  all.freed.notify_all();
}

}  // namespace tv
