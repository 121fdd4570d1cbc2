#include "app/app_screen.h"

#include "app/log_lines.h"
#include "base/log.h"

namespace tv {

void AppScreen::set(const std::function<void(UIData&)>& apply) {
  // The texts are taken under the lock; the log line is worded after it.
  ShownTexts before, after;
  st_.update([&](UIData& data) {
    before = ShownTexts::of(data);
    apply(data);
    after = ShownTexts::of(data);
  });
  const std::string shown = shownLine(before, after);
  if (!shown.empty()) logLine(shown);
  askRepaint();
}

void AppScreen::askRepaint() {
  // Posted, never sent: no task waits for the window. Before the window
  // exists the change simply waits for the first paint.
  if (gui_) gui_->refresh();
}

// Reports come many times a second; the log gets the steps themselves.
void AppScreen::progress(const Progress& p) {
  ProgressShown shown;
  {
    std::lock_guard lock(progressMu_);
    shown = meter_.shown(p, ProgressMeter::Clock::now());
    st_.update([&shown](UIData& data) { showProgress(data, shown); });
  }
  askRepaint();
}

}  // namespace tv
