// How a progress report becomes the status line, the detail line and the bar.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "base/progress.h"
#include "ui/ui_state.h"

namespace tv {

// What a report puts on the screen. Reports come from several download tasks
// at once, thousands a second: the texts are made before the UI state's lock
// is taken, so that the lock is held only to put them in place.
struct ProgressShown {
  std::string Phase;
  std::string Detail;
  double Fraction = -1;
};

// The report's phase, its counts or bytes, and its share of the bar (-1,
// the moving bar, when nothing is counted). Bytes whose total is still
// growing (Sized below All) are measured against the total that the items
// told so far, grown by their mean for the items still to tell.
ProgressShown progressShown(const Progress& p);

// Clears the error line and puts shown on the screen. shown is left holding
// the texts it replaced, so that they are freed after the lock is let go.
void showProgress(UIData& data, ProgressShown& shown);

// "2,1 МБ/с", or "350 КБ/с" under a megabyte a second.
std::string speedText(double bytesPerSecond);
// "осталось 15 с", "осталось 3 мин", "осталось больше часа".
std::string timeLeftText(double seconds);

// The reports of one operation after another, with what a single report
// cannot tell: within a phase the bar never moves back although the total
// grows as downloads tell their lengths (and reports of several tasks may
// arrive out of order), yet it moves with every byte; and once bytes have been moving for a few
// seconds the detail line adds their speed and the time left. The caller
// serialises the calls and gives the time of each.
class ProgressMeter {
 public:
  using Clock = std::chrono::steady_clock;

  // How long bytes must have been moving before the speed is shown, and the
  // span of the latest samples that the speed is taken over.
  static constexpr Clock::duration kSettle = std::chrono::seconds(3);
  static constexpr Clock::duration kWindow = std::chrono::seconds(5);

  ProgressShown shown(const Progress& p, Clock::time_point now);

 private:
  struct Sample {
    Clock::time_point at;
    int64_t bytes = 0;
  };
  // The speed over the window, in bytes a second; none until settled.
  double settledSpeed(Clock::time_point now) const;

  std::string phase_;
  double fraction_ = -1;        // the share last shown in this phase
  int64_t bytes_ = -1;          // the most bytes reported in this phase
  std::deque<Sample> samples_;  // of this phase's bytes, oldest first
};

}  // namespace tv
