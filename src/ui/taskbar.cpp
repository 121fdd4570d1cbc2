#include "ui/taskbar.h"

namespace tv {

TaskbarState taskbarStateFor(double fraction, bool error) {
  if (error) return {TaskbarMode::Error, 1000};
  if (fraction < 0) return {TaskbarMode::Indeterminate, 0};
  // Above 1, or not a number: no bar on the screen, none on the button.
  if (!(fraction <= 1)) return {TaskbarMode::None, 0};
  return {TaskbarMode::Normal, static_cast<int>(fraction * 1000)};
}

void TaskbarProgress::attach(TaskbarButton* button) {
  button_ = button;
  // A new button (the taskbar came back after Explorer restarted) knows nothing yet.
  const TaskbarState last = shown_;
  any_ = false;
  if (button_ && !(last == TaskbarState{})) show(last);
}

void TaskbarProgress::show(const TaskbarState& state) {
  if (!button_) {
    shown_ = state;
    return;
  }
  const bool modeChanged = !any_ || state.mode != shown_.mode;
  const bool valueChanged = !any_ || state.permille != shown_.permille || modeChanged;
  // The value first: a state set before it shows the old share for a moment.
  const bool hasValue = state.mode == TaskbarMode::Normal || state.mode == TaskbarMode::Error;
  if (hasValue && valueChanged)
    (void)button_->setValue(static_cast<uint64_t>(state.permille), 1000);
  if (modeChanged) (void)button_->setMode(state.mode);
  shown_ = state;
  any_ = true;
}

void TaskbarProgress::packReady(bool inFront) {
  if (!inFront && button_) (void)button_->flashOnce();
}

}  // namespace tv
