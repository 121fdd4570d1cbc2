// The window's mouse, timer and refresh handling as a small state machine:
// each event changes the mouse state and answers what the window must do
// (repaint, ask for a leave notice, start or stop the timer, fire a click).
// The window procedure only translates messages into these calls and the
// answers into Windows calls, so the rules are tested without a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/screen.h"

namespace tv {

// What the window procedure keeps between messages.
struct MouseState {
  std::string hover;      // enabled button under the mouse, or empty
  std::string pressed;    // enabled button the left button went down on, or empty
  bool tracking = false;  // a leave notice was asked for and has not come yet
  int64_t anim = 0;       // frame of the moving progress bar
  bool animOn = false;    // the animation timer runs
  std::string focus;      // the control the keyboard is on, or empty
};

// What the window must do after an event.
struct InputAnswer {
  bool invalidate = false;  // repaint the whole client area, without erasing
  bool trackLeave = false;  // ask for one WM_MOUSELEAVE
  bool startTimer = false;  // SetTimer(1, 40 ms)
  bool stopTimer = false;   // KillTimer(1)
  std::string click;        // run onClick with this id on a task of its own
  bool hand = false;        // WM_SETCURSOR: the hand cursor, else the arrow

  bool operator==(const InputAnswer&) const = default;
};

struct MousePoint {
  int x = 0, y = 0;
};

// The client position of a mouse message: the low 16 bits of lParam as a
// signed x, the next 16 bits as a signed y.
MousePoint pointFromLParam(int64_t lParam);

// The id of the first enabled button holding the point (right and bottom
// exclusive), or empty.
std::string hitTest(const std::vector<button>& buttons, MousePoint p);

InputAnswer onMouseMove(MouseState& s, const std::vector<button>& buttons, MousePoint p);
InputAnswer onLeftDown(MouseState& s, const std::vector<button>& buttons, MousePoint p);
// hasClickHandler: a click is only fired when there is someone to take it.
InputAnswer onLeftUp(MouseState& s, const std::vector<button>& buttons, MousePoint p,
                     bool hasClickHandler = true);
InputAnswer onMouseLeave(MouseState& s);
InputAnswer onTimer(MouseState& s);
// The refresh message, given the UI state's Fraction read under its lock.
InputAnswer onRefresh(MouseState& s, double fraction);

// WM_SETCURSOR: the hand over a button in the client area (hit-test code
// HTCLIENT, 1), else the class's arrow.
bool wantsHandCursor(const MouseState& s, int hitTestCode);

// The cursor at the mouse's current position, on WM_SETCURSOR and whenever
// the screen was drawn anew (a button may have appeared under a still
// mouse): hover follows the enabled button at p when the mouse is over the
// client area, and the answer says which cursor to show.
InputAnswer onCursorAt(MouseState& s, const std::vector<button>& buttons, MousePoint p,
                       bool inClient);

// Tab (backwards: Shift+Tab): the focus moves to the next (previous) enabled
// control in screen order, play and the four links, round and round; from
// no focus Tab takes the first and Shift+Tab the last.
InputAnswer onTab(MouseState& s, const std::vector<button>& buttons, bool backwards);
// Enter or Space: a click on the focused control when it is enabled; with
// no focus, Enter plays when the play button is enabled, or continues on
// the choice screen. The arrow keys move the focus as Tab and Shift+Tab do.
InputAnswer onActivateKey(MouseState& s, const std::vector<button>& buttons, bool enter,
                          bool hasClickHandler = true);

}  // namespace tv
