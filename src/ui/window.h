// What the controller asks of the window. The real window is GUI (gui_win.h);
// tests use a stand-in.
#pragma once

#include <string>

namespace tv {

class Window {
 public:
  virtual ~Window() = default;
  // Posts the refresh message (WM_APP+1); never waits for the window.
  virtual void refresh() = 0;
  // ShowWindow(SW_MINIMIZE).
  virtual void minimize() = 0;
  // Posts WM_CLOSE; the window is destroyed and the launcher ends.
  virtual void close() = 0;
  // The pack has become ready to play: a window that is not in front draws
  // the player's eye (its taskbar button flashes once). Never waits.
  virtual void announceReady() {}
  // Shows text whole in a window of its own that the player can copy from,
  // with a button that opens the log. Never waits.
  virtual void showDetails(const std::string& text) { (void)text; }
};

}  // namespace tv
