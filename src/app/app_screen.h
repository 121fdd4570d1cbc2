// The screen as the controller's parts reach it: the shared UI state they
// change, with every change put in the log and followed by a repaint, and
// the window they ask for more.
#pragma once

#include <functional>
#include <mutex>
#include <utility>

#include "app/progress_view.h"
#include "base/progress.h"
#include "ui/ui_state.h"
#include "ui/window.h"

namespace tv {

class AppScreen {
 public:
  explicit AppScreen(UIState& st) : st_(st) {}
  AppScreen(const AppScreen&) = delete;
  AppScreen& operator=(const AppScreen&) = delete;

  void attachWindow(Window* gui) { gui_ = gui; }  // before any background task starts
  // The window, or none before attachWindow (and in a launcher without one).
  Window* window() const { return gui_; }

  // Runs the change under the state's lock, then asks the window to repaint.
  // The error, phase and detail texts it puts on the screen go to the log in
  // full, since the screen may have to cut them.
  void set(const std::function<void(UIData&)>& change);
  // set() with the report turned into the status line, detail line and bar.
  void progress(const Progress& p);
  // Runs look(const UIData&) under the state's lock.
  template <class Look>
  decltype(auto) read(Look&& look) const {
    return st_.read(std::forward<Look>(look));
  }

 private:
  void askRepaint();

  UIState& st_;
  Window* gui_ = nullptr;  // written once before any background task, then read only
  // Guards meter_, and is held while a report is put on the screen, so that
  // reports of several tasks reach it in the order the meter saw them. Lock
  // order: progressMu_, then the UI state's lock.
  std::mutex progressMu_;
  ProgressMeter meter_;
};

}  // namespace tv
