#include "app/poll_schedule.h"

#include <algorithm>
#include <cmath>

namespace tv {
namespace {

// A draw outside [0, 1] (or not a number) counts as the nearest end.
double clampedDraw(double draw) {
  if (!(draw >= 0)) return 0;
  return std::min(draw, 1.0);
}

PollDuration scaled(PollDuration wait, double factor) {
  return PollDuration(std::llround(static_cast<double>(wait.count()) * factor));
}

}  // namespace

PollDuration pollWait(const PollPace& pace, int failuresInRow, double draw) {
  const PollDuration longest = std::max(pace.longest, pace.beat);
  PollDuration wait = pace.beat;
  // Doubling stops at the longest wait, so no count of failures overflows.
  for (int i = 0; i < failuresInRow && wait < longest; ++i) wait *= 2;
  wait = std::min(wait, longest);
  return scaled(wait, 1 + kPollJitter * (2 * clampedDraw(draw) - 1));
}

PollDuration pollPhase(const PollPace& pace, double draw) {
  return scaled(pace.beat, clampedDraw(draw));
}

PollSchedule::PollSchedule(PollPace pace, double phaseDraw)
    : pace_(pace), phase_(pollPhase(pace, phaseDraw)) {}

PollDuration PollSchedule::afterPass(bool statusRead, double draw) {
  // Past a few dozen failures the wait has long stopped growing; the count
  // stops there too.
  if (statusRead) {
    failuresInRow_ = 0;
  } else if (failuresInRow_ < 64) {
    ++failuresInRow_;
  }
  PollDuration wait = pollWait(pace_, failuresInRow_, draw);
  if (first_) wait += phase_;
  first_ = false;
  return wait;
}

}  // namespace tv
