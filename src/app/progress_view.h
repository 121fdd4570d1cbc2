// How a progress report becomes the status line, the detail line and the bar.
#pragma once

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
// the moving bar, when nothing is counted).
ProgressShown progressShown(const Progress& p);

// Clears the error line and puts shown on the screen. shown is left holding
// the texts it replaced, so that they are freed after the lock is let go.
void showProgress(UIData& data, ProgressShown& shown);

}  // namespace tv
