// One background thread that lives as long as the process, started on first
// use by a never-destroyed owner (the deadline timer, the transfer watch).
#pragma once

#include <functional>
#include <system_error>
#include <thread>

#include "base/system_callback.h"

namespace tv {

class ProcessThread {
 public:
  // Starts run on its own thread unless one was started already. Call it
  // under the owner's lock. A thread the system refuses is no error: the
  // next call tries again.
  void startOnce(const std::function<void()>& run) {
    if (started_) return;
    try {
      std::thread([run]() noexcept { runCaught("фоновая задача", run); }).detach();
      started_ = true;
    } catch (const std::system_error&) {
    }
  }

 private:
  bool started_ = false;
};

}  // namespace tv
