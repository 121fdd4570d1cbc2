#include "ui/paint_pace.h"

#include <algorithm>

namespace tv {

PaintPace::Step PaintPace::refresh(Clock::time_point now) {
  if (later_) return Step::AlreadyLater;
  const auto since = now - lastPaint_;
  if (!painted_ || since >= kFrame) return Step::PaintNow;
  // Rounded up, so that the timer never fires before the frame is over.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(kFrame - since);
  delay_ = std::max(left, std::chrono::milliseconds(1));
  later_ = true;
  return Step::PaintLater;
}

}  // namespace tv
