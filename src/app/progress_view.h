// How a progress report becomes the status line, the detail line and the bar.
#pragma once

#include "base/progress.h"
#include "ui/ui_state.h"

namespace tv {

// Clears the error line and shows the report's phase, its counts or bytes,
// and its share of the bar (-1, the moving bar, when nothing is counted).
void applyProgress(UIData& data, const Progress& p);

}  // namespace tv
