#include "ui/taskbar.h"

namespace tv {

TaskbarLook taskbarLookFor(double fraction, bool error) {
  if (error) return {TaskbarMode::Error, 1000};
  if (fraction < 0) return {TaskbarMode::Indeterminate, 0};
  // Above 1, or not a number: no bar on the screen, none on the button.
  if (!(fraction <= 1)) return {TaskbarMode::None, 0};
  return {TaskbarMode::Normal, static_cast<int>(fraction * 1000)};
}

void TaskbarProgress::attach(TaskbarButton* button) {
  button_ = button;
  // A new button (the taskbar came back after Explorer restarted) knows nothing yet.
  const TaskbarLook last = shown_;
  any_ = false;
  if (button_ && !(last == TaskbarLook{})) show(last);
}

void TaskbarProgress::show(const TaskbarLook& look) {
  if (!button_) {
    shown_ = look;
    return;
  }
  const bool modeChanged = !any_ || look.mode != shown_.mode;
  const bool valueChanged = !any_ || look.permille != shown_.permille || modeChanged;
  // The value first: a state set before it shows the old share for a moment.
  const bool hasValue = look.mode == TaskbarMode::Normal || look.mode == TaskbarMode::Error;
  if (hasValue && valueChanged) (void)button_->setValue(static_cast<uint64_t>(look.permille), 1000);
  if (modeChanged) (void)button_->setMode(look.mode);
  shown_ = look;
  any_ = true;
}

void TaskbarProgress::packReady(bool inFront) {
  if (!inFront && button_) (void)button_->flashOnce();
}

}  // namespace tv
