// When the site poller asks the site again. Every open launcher polls on the
// same beat; a place within the beat drawn once per process, a little jitter
// on every wait and longer waits while the site keeps failing keep thousands
// of launchers from asking at the same moment, and spare a site that is down.
#pragma once

#include <chrono>

namespace tv {

using PollDuration = std::chrono::milliseconds;

struct PollPace {
  PollDuration beat;     // between passes while the site answers
  PollDuration longest;  // the wait that failures in a row grow to, before jitter
};

// Each wait is spread by up to this share of itself, either way.
inline constexpr double kPollJitter = 0.1;

// The wait after a pass. failuresInRow counts the passes in a row whose
// status read failed, this one included (0 after a success): each of them
// doubles the beat, up to the longest wait (never below the beat). draw is a
// fresh random number in [0, 1) for every wait; it spreads the wait over
// 0.9 to 1.1 times itself.
[[nodiscard]] PollDuration pollWait(const PollPace& pace, int failuresInRow, double draw);

// The process's place within the beat: draw (in [0, 1), drawn once per
// process) of one beat.
[[nodiscard]] PollDuration pollPhase(const PollPace& pace, double draw);

// The waits of one poller, pass after pass. The first pass starts with the
// window, so that the screen shows the status at once; the process's place
// within the beat is added to the wait after it, which shifts every later
// pass by the same amount.
class PollSchedule {
 public:
  PollSchedule(PollPace pace, double phaseDraw);

  // The wait after the pass that just ended; statusRead tells whether its
  // status read succeeded. draw as for pollWait.
  [[nodiscard]] PollDuration afterPass(bool statusRead, double draw);

 private:
  const PollPace pace_;
  const PollDuration phase_;
  int failuresInRow_ = 0;
  bool first_ = true;
};

}  // namespace tv
