// How often the window repaints for refresh requests: a stream of progress
// reports is painted at most about once a frame, and the last state is
// always painted within a frame of its report.
#pragma once

#include <chrono>

namespace tv {

class PaintPace {
 public:
  using Clock = std::chrono::steady_clock;
  // A frame of a 60 Hz screen: more paints than this nobody sees.
  static constexpr std::chrono::milliseconds kFrame{16};

  enum class Step {
    PaintNow,     // invalidate at once
    PaintLater,   // start the one-shot paint timer for delay()
    AlreadyLater  // the timer is running and will paint what is there then
  };

  // A refresh was asked for at now.
  [[nodiscard]] Step refresh(Clock::time_point now);
  // How long the timer that PaintLater asked for should wait; at least 1 ms.
  [[nodiscard]] std::chrono::milliseconds delay() const { return delay_; }
  // The timer fired (or could not be started): the paint is now due.
  void timerDone() { later_ = false; }
  // A paint began at now.
  void painted(Clock::time_point now) {
    lastPaint_ = now;
    painted_ = true;
  }
  [[nodiscard]] bool timerPending() const { return later_; }
  // When the last paint began; the clock's start before the first.
  [[nodiscard]] Clock::time_point lastPaint() const { return lastPaint_; }

 private:
  Clock::time_point lastPaint_{};
  bool painted_ = false;
  bool later_ = false;
  std::chrono::milliseconds delay_{0};
};

}  // namespace tv
