// The window's input rules, driven with the buttons of a real drawing pass.
#include "ui/input.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "ui/painter.h"
#include "ui/recording_device.h"
#include "ui/window_size.h"

namespace tv {
namespace {

std::vector<button> drawnButtons(bool playEnabled, double scale = 1) {
  RecordingDevice device;
  Painter painter(device, scale);
  UIData data;
  data.PlayEnabled = playEnabled;
  ScreenView view;
  view.scale = scale;
  return drawScreen(painter, data, view);
}

MousePoint centre(const std::vector<button>& buttons, const std::string& id) {
  for (const button& b : buttons) {
    if (b.id == id) return {(b.r.Left + b.r.Right) / 2, (b.r.Top + b.r.Bottom) / 2};
  }
  ADD_FAILURE() << "no button " << id;
  return {};
}

InputAnswer answer(bool invalidate, bool trackLeave) {
  InputAnswer a;
  a.invalidate = invalidate;
  a.trackLeave = trackLeave;
  return a;
}

const MousePoint kNowhere{10, 10};  // over the title, no button there

TEST(InputTest, PointFromLParamIsSignedSixteenBitPairs) {
  struct Case {
    int64_t lParam;
    MousePoint p;
  };
  const auto cases = std::to_array<Case>({
      {0x00000000, {0, 0}},
      {0x00C80064, {100, 200}},
      {0xFFFFFFFF, {-1, -1}},
      {0x8000FFFE, {-2, -32768}},
      {0x7FFF7FFF, {32767, 32767}},
      // Bits above the low 32 are not part of the position.
      {0x1234000500000006LL, {6, 0}},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    MousePoint p = pointFromLParam(cases[i].lParam);
    EXPECT_EQ(p.x, cases[i].p.x) << "case " << i;
    EXPECT_EQ(p.y, cases[i].p.y) << "case " << i;
  }
}

TEST(InputTest, HitTestTakesFirstEnabledButtonWithExclusiveEdges) {
  const std::vector<button> buttons = {
      {"off", {0, 0, 100, 100}, false},
      {"a", {10, 10, 20, 20}, true},
      {"b", {15, 15, 30, 30}, true},
  };
  struct Case {
    MousePoint p;
    const char* hit;
  };
  const auto cases = std::to_array<Case>({
      {{5, 5}, ""},     // only the disabled button is there
      {{10, 10}, "a"},  // left and top belong to the button
      {{19, 19}, "a"},
      {{16, 16}, "a"},  // overlap: the first in list order wins
      {{20, 20}, "b"},  // right and bottom of "a" do not belong to it
      {{30, 30}, ""},
      {{-1, 12}, ""},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(hitTest(buttons, cases[i].p), cases[i].hit) << "case " << i;
  }
}

TEST(InputTest, DisabledPlayButtonNeverHoversPressesOrClicks) {
  const auto buttons = drawnButtons(false);
  MouseState s;
  const MousePoint play = centre(buttons, "play");

  EXPECT_FALSE(onMouseMove(s, buttons, play).invalidate);
  EXPECT_EQ(s.hover, "");
  EXPECT_FALSE(wantsHandCursor(s, 1));
  (void)onLeftDown(s, buttons, play);
  EXPECT_EQ(s.pressed, "");
  EXPECT_EQ(onLeftUp(s, buttons, play).click, "");
}

TEST(InputTest, ClickNeedsPressAndReleaseOnTheSameButton) {
  const auto buttons = drawnButtons(true);
  struct Case {
    const char* down;  // button id, or "" for beside every button
    const char* up;
    const char* click;
  };
  const auto cases = std::to_array<Case>({
      {"site", "site", "site"},
      {"site", "folder", ""},
      {"", "site", ""},
      {"play", "play", "play"},
      {"play", "", ""},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    MouseState s;
    auto at = [&](const char* id) { return *id ? centre(buttons, id) : kNowhere; };
    EXPECT_TRUE(onLeftDown(s, buttons, at(cases[i].down)).invalidate) << "case " << i;
    EXPECT_EQ(s.pressed, cases[i].down) << "case " << i;
    InputAnswer up = onLeftUp(s, buttons, at(cases[i].up));
    EXPECT_TRUE(up.invalidate) << "case " << i;
    EXPECT_EQ(up.click, cases[i].click) << "case " << i;
    EXPECT_EQ(s.pressed, "") << "case " << i;
  }
}

TEST(InputTest, NoClickWithoutAHandler) {
  const auto buttons = drawnButtons(true);
  MouseState s;
  (void)onLeftDown(s, buttons, centre(buttons, "site"));
  EXPECT_EQ(onLeftUp(s, buttons, centre(buttons, "site"), false).click, "");
}

TEST(InputTest, PressedLookStaysUntilTheNextReleaseOverTheWindow) {
  const auto buttons = drawnButtons(true);
  MouseState s;
  (void)onLeftDown(s, buttons, centre(buttons, "play"));
  // The mouse leaves while held: the release outside is never seen.
  (void)onMouseMove(s, buttons, kNowhere);
  (void)onMouseLeave(s);
  EXPECT_EQ(s.pressed, "play");
  EXPECT_EQ(onLeftUp(s, buttons, centre(buttons, "play")).click, "play");
}

TEST(InputTest, HoverFollowsTheMouseAndLeaveIsTrackedOncePerVisit) {
  const auto buttons = drawnButtons(true);
  MouseState s;

  InputAnswer first = onMouseMove(s, buttons, centre(buttons, "site"));
  EXPECT_EQ(first, answer(true, true));
  EXPECT_EQ(s.hover, "site");
  EXPECT_TRUE(wantsHandCursor(s, 1));
  EXPECT_FALSE(wantsHandCursor(s, 2));  // over the caption: the arrow

  // Moving on the same button repaints nothing and asks for nothing.
  EXPECT_EQ(onMouseMove(s, buttons, centre(buttons, "site")), InputAnswer{});
  EXPECT_EQ(onMouseMove(s, buttons, centre(buttons, "folder")), answer(true, false));
  EXPECT_EQ(s.hover, "folder");

  EXPECT_EQ(onMouseLeave(s), answer(true, false));
  EXPECT_EQ(s.hover, "");
  EXPECT_FALSE(s.tracking);
  // A second leave notice changes nothing.
  EXPECT_EQ(onMouseLeave(s), InputAnswer{});

  // Back in the window, away from the buttons: a new leave notice only.
  EXPECT_EQ(onMouseMove(s, buttons, kNowhere), answer(false, true));
  EXPECT_TRUE(s.tracking);
}

TEST(InputTest, ButtonsAtAScaleAreHitInDevicePixels) {
  const auto buttons = drawnButtons(true, 1.25);
  MouseState s;
  // The play button spans 566..852 × 322..402 logical: 708..1065 × 403..503 at 1.25.
  (void)onMouseMove(s, buttons, {708, 403});
  EXPECT_EQ(s.hover, "play");
  (void)onMouseMove(s, buttons, {1065, 450});
  EXPECT_EQ(s.hover, "");
}

TEST(InputTest, RefreshStartsAndStopsTheTimerOnce) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Step {
    double fraction;
    bool start, stop, on;
  };
  const auto steps = std::to_array<Step>({
      {0.5, false, false, false},  // no timer runs: only the repaint
      {-1, true, false, true},
      {-1, false, false, true},  // two in a row start one timer
      {2, false, true, false},
      {2, false, false, false},
      {-1, true, false, true},
      {nan, false, true, false},  // not a number stops it too
      {0, false, false, false},
  });
  MouseState s;
  for (size_t i = 0; i < steps.size(); ++i) {
    InputAnswer a = onRefresh(s, steps[i].fraction);
    EXPECT_TRUE(a.invalidate) << "step " << i;
    EXPECT_EQ(a.startTimer, steps[i].start) << "step " << i;
    EXPECT_EQ(a.stopTimer, steps[i].stop) << "step " << i;
    EXPECT_EQ(s.animOn, steps[i].on) << "step " << i;
  }
}

TEST(InputTest, TimerAdvancesTheFrameAndRepaints) {
  MouseState s;
  EXPECT_EQ(onTimer(s), answer(true, false));
  EXPECT_EQ(onTimer(s), answer(true, false));
  EXPECT_EQ(s.anim, 2);
}

TEST(InputTest, TabWalksTheEnabledControlsRoundAndRound) {
  struct Case {
    bool playEnabled;
    bool backwards;
    std::vector<std::string> order;
  };
  const auto cases = std::to_array<Case>({
      {true,
       false,
       {"play", "account", "folder", "site", "discord", "repair", "log", "play", "account"}},
      {true, true, {"log", "repair", "discord", "site", "folder", "account", "play", "log"}},
      {false, false, {"account", "folder", "site", "discord", "repair", "log", "account"}},
      {false, true, {"log", "repair", "discord", "site", "folder", "account", "log"}},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto buttons = drawnButtons(cases[i].playEnabled);
    MouseState s;
    std::vector<std::string> seen;
    for (size_t n = 0; n < cases[i].order.size(); ++n) {
      EXPECT_TRUE(onTab(s, buttons, cases[i].backwards).invalidate) << "case " << i;
      seen.push_back(s.focus);
    }
    EXPECT_EQ(seen, cases[i].order) << "case " << i;
  }
  // Play that turns off under the focus is skipped by the next Tab.
  MouseState s;
  s.focus = "log";
  (void)onTab(s, drawnButtons(false), false);
  EXPECT_EQ(s.focus, "account");
}

TEST(InputTest, EnterAndSpaceStartTheFocusedControl) {
  const auto on = drawnButtons(true), off = drawnButtons(false);
  struct Case {
    const char* focus;
    bool enter;
    bool playEnabled;
    const char* click;
  };
  const auto cases = std::to_array<Case>({
      {"site", true, true, "site"},
      {"site", false, true, "site"},
      {"account", false, false, "account"},
      {"play", false, true, "play"},
      {"play", true, false, ""},  // the focused play turned off: nothing, not a fallback
      {"", true, true, "play"},   // nothing focused: Enter plays
      {"", true, false, ""},
      {"", false, true, ""},  // Space alone needs a focused control
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    MouseState s;
    s.focus = cases[i].focus;
    const InputAnswer a = onActivateKey(s, cases[i].playEnabled ? on : off, cases[i].enter);
    EXPECT_EQ(a.click, cases[i].click) << "case " << i;
  }
  MouseState s;
  s.focus = "site";
  EXPECT_EQ(onActivateKey(s, on, true, false).click, "");
  // A press of the mouse takes the keyboard's mark away.
  (void)onLeftDown(s, on, kNowhere);
  EXPECT_EQ(s.focus, "");
}

TEST(InputTest, CursorFollowsThePositionAtOnce) {
  MouseState s;
  const auto off = drawnButtons(false), on = drawnButtons(true);
  const MousePoint play = centre(on, "play");
  // WM_SETCURSOR before any move over a link: the hand already.
  InputAnswer a = onCursorAt(s, on, centre(on, "site"), true);
  EXPECT_TRUE(a.hand);
  EXPECT_TRUE(a.invalidate);
  EXPECT_EQ(s.hover, "site");
  // A still mouse over play while it turns on: the next look shows the hand.
  a = onCursorAt(s, off, play, true);
  EXPECT_FALSE(a.hand);
  EXPECT_EQ(s.hover, "");
  a = onCursorAt(s, on, play, true);
  EXPECT_TRUE(a.hand);
  EXPECT_EQ(s.hover, "play");
  EXPECT_FALSE(onCursorAt(s, on, play, true).invalidate);
  // Over the title bar or a border: the arrow, and no hover.
  a = onCursorAt(s, on, play, false);
  EXPECT_FALSE(a.hand);
  EXPECT_EQ(s.hover, "");
}

TEST(WindowSizeTest, ScaleClientAndIconsFollowTheResolution) {
  struct Case {
    int dpi;
    double scale;
    PixelSize client;
    int largeIcon, smallIcon;
  };
  const auto cases = std::to_array<Case>({
      {96, 1, {880, 552}, 32, 16},
      {120, 1.25, {1100, 690}, 40, 20},
      {144, 1.5, {1320, 828}, 48, 24},
      {72, 1, {880, 552}, 32, 16},  // below 96 still gives 1
      {0, 1, {880, 552}, 32, 16},
      {100, 100 / 96.0, {917, 575}, 33, 16},  // icons truncate, no half pixel
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    const double scale = scaleForDPI(cases[i].dpi);
    EXPECT_DOUBLE_EQ(scale, cases[i].scale) << "case " << i;
    EXPECT_EQ(clientSize(scale), cases[i].client) << "case " << i;
    EXPECT_EQ(iconSize(32, scale), cases[i].largeIcon) << "case " << i;
    EXPECT_EQ(iconSize(16, scale), cases[i].smallIcon) << "case " << i;
  }
}

TEST(WindowSizeTest, FrameIsCentredEvenWhenLargerThanTheScreen) {
  EXPECT_EQ(centredOrigin({1920, 1080}, {900, 600}), (PixelPoint{510, 240}));
  EXPECT_EQ(centredOrigin({1921, 1081}, {900, 600}), (PixelPoint{510, 240}));
  // Negative halves truncate toward zero: -101 / 2 is -50.
  EXPECT_EQ(centredOrigin({800, 600}, {901, 700}), (PixelPoint{-50, -50}));
}

}  // namespace
}  // namespace tv
