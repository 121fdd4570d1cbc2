// The taskbar button as a second progress bar: it follows the screen's bar
// (a share, the moving bar, none) and turns red after a failure; when the
// pack becomes ready while the window is not in front, the button flashes
// once to call the player back.
#pragma once

#include <cstdint>

#include "base/unique_handle.h"
#ifdef _WIN32
#include "ui/handles_win.h"
#endif

namespace tv {

enum class TaskbarMode { None, Indeterminate, Normal, Error };

struct TaskbarState {
  TaskbarMode mode = TaskbarMode::None;
  int permille = 0;  // the bar's share in thousandths, for Normal and Error
  bool operator==(const TaskbarState&) const = default;
};

// The state for the screen's Fraction (0 to 1 a bar, below 0 the moving bar,
// above 1 or not a number none) and whether an error is shown, which fills
// the button in the error colour.
TaskbarState taskbarStateFor(double fraction, bool error);

// What the window asks of its taskbar button. The real one is ITaskbarList3
// with FlashWindowEx; tests use a stand-in. Each call tells whether it succeeded.
class TaskbarButton {
 public:
  virtual ~TaskbarButton() = default;
  virtual bool setMode(TaskbarMode mode) = 0;
  virtual bool setValue(uint64_t done, uint64_t total) = 0;
  virtual bool flashOnce() = 0;
};

// Passes the screen's state on to a button, calling it only for changes.
// Window thread only.
class TaskbarProgress {
 public:
  // The button may be absent (no taskbar yet, or none at all).
  void attach(TaskbarButton* button);
  void show(const TaskbarState& state);
  // The pack is ready to play; inFront: the window is the foreground one.
  void packReady(bool inFront);

 private:
  TaskbarButton* button_ = nullptr;
  TaskbarState shown_;
  bool any_ = false;  // shown_ has reached the button
};

#ifdef _WIN32
// ITaskbarList3, held as void* so that this header needs no COM headers.
struct TaskbarListTraits {
  using Handle = void*;
  static Handle invalid() noexcept { return nullptr; }
  static bool close(Handle list) noexcept;  // Release
};

// The real button: ITaskbarList3 for the progress, FlashWindowEx for the
// flash. COM must be ready on the window's thread.
class ComTaskbar : public TaskbarButton {
 public:
  explicit ComTaskbar(HWND window) : window_(window) {}
  ComTaskbar(const ComTaskbar&) = delete;
  ComTaskbar& operator=(const ComTaskbar&) = delete;

  // (Re)creates the interface; called when the taskbar announces the
  // window's button. False when the system offers none.
  bool connect();
  bool setMode(TaskbarMode mode) override;
  bool setValue(uint64_t done, uint64_t total) override;
  bool flashOnce() override;

 private:
  HWND window_;
  UniqueHandle<TaskbarListTraits> list_;
};
#endif

}  // namespace tv
