/*
 * Decides what a mouse, key or timer event means by comparing button ids. hitTest turns a point
 * into an id, the mouse handlers compare that id with the hover and pressed ids in MouseState, and
 * the key handlers work on the focus id over the same button list. As ids are kept rather than
 * positions, the state still holds after a redraw that moves buttons, provided the list and the
 * point share one coordinate system.
 */
#include "ui/input.h"

#include <algorithm>
#include <cmath>

namespace tv {
namespace {

InputAnswer repaint() {
  InputAnswer answer;
  answer.invalidate = true;
  return answer;
}

}  // namespace

// The casts to int16_t bring back the sign: an lParam of 0x0005FFFE gives x = -2, y = 5.
MousePoint pointFromLParam(int64_t lParam) {
  const auto low = static_cast<uint16_t>(lParam & 0xFFFF);
  const auto high = static_cast<uint16_t>((lParam >> 16) & 0xFFFF);
  return {static_cast<int16_t>(low), static_cast<int16_t>(high)};
}

std::string hitTest(const std::vector<button>& buttons, MousePoint p) {
  for (const button& b : buttons) {
    // A disabled button is passed over, not treated as a hit, so an enabled one listed later can
    // still answer for the same point.
    if (b.enabled && b.r.Left <= p.x && p.x < b.r.Right && b.r.Top <= p.y && p.y < b.r.Bottom) {
      return b.id;
    }
  }
  return {};
}

InputAnswer onMouseMove(MouseState& s, const std::vector<button>& buttons, MousePoint p) {
  InputAnswer answer;
  std::string hit = hitTest(buttons, p);
  if (hit != s.hover) {
    s.hover = std::move(hit);
    answer.invalidate = true;
  }
  if (!s.tracking) {
    s.tracking = true;
    answer.trackLeave = true;
  }
  return answer;
}

InputAnswer onLeftDown(MouseState& s, const std::vector<button>& buttons, MousePoint p) {
  s.pressed = hitTest(buttons, p);
  // The mouse has the window now: the keyboard's mark goes away.
  s.focus.clear();
  return repaint();
}

InputAnswer onLeftUp(MouseState& s, const std::vector<button>& buttons, MousePoint p,
                     bool hasClickHandler) {
  InputAnswer answer = repaint();
  std::string hit = hitTest(buttons, p);
  std::string wasPressed = std::move(s.pressed);
  s.pressed.clear();
  // Press and release must name the same button: down on "play" and up on "site" clicks nothing,
  // nor does a press that began on blank space.
  if (!hit.empty() && hit == wasPressed && hasClickHandler) answer.click = std::move(hit);
  return answer;
}

InputAnswer onMouseLeave(MouseState& s) {
  InputAnswer answer;
  // Clearing the flag lets the next move ask for a new leave notice. The pressed id stays, so a
  // press dragged out and back can still click.
  s.tracking = false;
  if (!s.hover.empty()) {
    s.hover.clear();
    answer.invalidate = true;
  }
  return answer;
}

InputAnswer onTimer(MouseState& s) {
  ++s.anim;
  return repaint();
}

InputAnswer onRefresh(MouseState& s, double fraction) {
  InputAnswer answer = repaint();
  // A NaN is "not below 0": it stops the timer like a value of 0 or more.
  const bool moving = fraction < 0;
  // The timer requests fire on a change alone: a second refresh at -1 repaints but does not start
  // the timer again.
  if (moving && !s.animOn) {
    s.animOn = true;
    answer.startTimer = true;
  } else if (!moving && s.animOn) {
    s.animOn = false;
    answer.stopTimer = true;
  }
  return answer;
}

bool wantsHandCursor(const MouseState& s, int hitTestCode) {
  return hitTestCode == 1 && !s.hover.empty();
}

InputAnswer onCursorAt(MouseState& s, const std::vector<button>& buttons, MousePoint p,
                       bool inClient) {
  InputAnswer answer;
  std::string hit = inClient ? hitTest(buttons, p) : std::string();
  if (hit != s.hover) {
    s.hover = std::move(hit);
    answer.invalidate = true;
  }
  answer.hand = !s.hover.empty();
  return answer;
}

namespace {

bool isEnabled(const std::vector<button>& buttons, const std::string& id) {
  for (const button& b : buttons) {
    if (b.id == id) return b.enabled;
  }
  return false;
}

}  // namespace

InputAnswer onTab(MouseState& s, const std::vector<button>& buttons, bool backwards) {
  InputAnswer answer;
  const int n = static_cast<int>(buttons.size());
  int at = -1;
  for (int i = 0; i < n; ++i) {
    // A focus id that is no longer in the list leaves at = -1, the same as no focus.
    if (buttons[static_cast<size_t>(i)].id == s.focus) at = i;
  }
  for (int step = 1; step <= n; ++step) {
    int i;
    // Adding n before the second remainder keeps the index from going negative: with n = 4, at = 0
    // and one step back, -1 becomes 3. The last step comes back to the focused button itself.
    if (at < 0)
      i = backwards ? n - step : step - 1;
    else
      i = ((at + (backwards ? -step : step)) % n + n) % n;
    const button& b = buttons[static_cast<size_t>(i)];
    if (!b.enabled) continue;
    if (b.id != s.focus) {
      s.focus = b.id;
      answer.invalidate = true;
    }
    return answer;
  }
  return answer;
}

InputAnswer onActivateKey(MouseState& s, const std::vector<button>& buttons, bool enter,
                          bool hasClickHandler) {
  InputAnswer answer;
  std::string target = s.focus;
  // Enter without a focus presses the screen's main button: «Продолжить» on
  // the choice screen, else play.
  if (target.empty() && enter) {
    const bool choosing = std::any_of(buttons.begin(), buttons.end(),
                                      [](const button& b) { return b.id == "mods-continue"; });
    target = choosing ? "mods-continue" : "play";
  }
  // A focus id that has left the list counts as disabled, so Enter then does nothing and does not
  // fall back to the main button.
  if (!target.empty() && isEnabled(buttons, target) && hasClickHandler)
    answer.click = std::move(target);
  return answer;
}

}  // namespace tv
