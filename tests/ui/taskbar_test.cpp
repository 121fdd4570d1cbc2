// The taskbar button follows the screen's bar, through a stand-in button.
#include "ui/taskbar.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tv {
namespace {

// Records each call as a word: "mode N", "value D/T", "flash".
class StandInButton : public TaskbarButton {
 public:
  // The mode is logged as its enumerator's number, so the words expected by the tests depend on
  // the order of TaskbarMode.
  bool setMode(TaskbarMode mode) override {
    calls.push_back("mode " + std::to_string(static_cast<int>(mode)));
    return true;
  }
  bool setValue(uint64_t done, uint64_t total) override {
    calls.push_back("value " + std::to_string(done) + "/" + std::to_string(total));
    return true;
  }
  bool flashOnce() override {
    calls.push_back("flash");
    return true;
  }
  // Hands over the log and leaves it empty, so each expectation sees just the calls made since the
  // previous take().
  std::vector<std::string> take() { return std::exchange(calls, {}); }
  std::vector<std::string> calls;
};

const std::string kNone = "mode 0", kMoving = "mode 1", kNormal = "mode 2", kError = "mode 3";

TEST(TaskbarTest, StateFollowsTheFractionAndTheError) {
  struct Case {
    double fraction;
    bool error;
    TaskbarState state;
  };
  // A fraction from 0 to 1 becomes thousandths, as 0.5 gives 500. Here -1 means a moving bar of
  // unknown length, while 2 and NaN show no bar. An error wins over the fraction: both 2 and -1
  // then give a full bar of 1000.
  const auto cases = std::to_array<Case>({
      {-1, false, {TaskbarMode::Indeterminate, 0}},
      {0, false, {TaskbarMode::Normal, 0}},
      {0.5, false, {TaskbarMode::Normal, 500}},
      {1, false, {TaskbarMode::Normal, 1000}},
      {2, false, {TaskbarMode::None, 0}},
      {std::numeric_limits<double>::quiet_NaN(), false, {TaskbarMode::None, 0}},
      {2, true, {TaskbarMode::Error, 1000}},
      {-1, true, {TaskbarMode::Error, 1000}},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(taskbarStateFor(cases[i].fraction, cases[i].error), cases[i].state) << "case " << i;
  }
}

TEST(TaskbarTest, OnlyChangesReachTheButton) {
  StandInButton button;
  TaskbarProgress progress;
  // Before the taskbar has a button the state is kept for it.
  progress.show(taskbarStateFor(-1, false));
  // Attaching sends the state kept so far. A moving bar has no value to show, so the mode is the
  // one call expected.
  progress.attach(&button);
  EXPECT_EQ(button.take(), (std::vector<std::string>{kMoving}));
  // The same state shown twice must make no call at all.
  progress.show(taskbarStateFor(-1, false));
  EXPECT_TRUE(button.take().empty());
  progress.show(taskbarStateFor(0.25, false));
  // Value and mode both change here, and the value is expected first: 0.25 * 1000 = 250.
  EXPECT_EQ(button.take(), (std::vector<std::string>{"value 250/1000", kNormal}));
  progress.show(taskbarStateFor(0.5, false));
  // The mode is still Normal, so the new value goes out alone.
  EXPECT_EQ(button.take(), (std::vector<std::string>{"value 500/1000"}));
  progress.show(taskbarStateFor(2, true));
  EXPECT_EQ(button.take(), (std::vector<std::string>{"value 1000/1000", kError}));
  progress.show(taskbarStateFor(2, false));
  // Taking the bar away needs no value, just the mode.
  EXPECT_EQ(button.take(), (std::vector<std::string>{kNone}));
  // A button made anew (Explorer restarted) gets the current state again.
  progress.show(taskbarStateFor(0.75, false));
  (void)button.take();
  // The pointer is the same as before, yet the whole state must be sent again: attach() may not
  // skip it as unchanged.
  progress.attach(&button);
  EXPECT_EQ(button.take(), (std::vector<std::string>{"value 750/1000", kNormal}));
}

TEST(TaskbarTest, ReadyFlashesOnlyAWindowThatIsNotInFront) {
  StandInButton button;
  TaskbarProgress progress;
  progress.packReady(false);  // no button yet: nothing to flash
  progress.attach(&button);
  progress.packReady(true);
  // Two things are checked at once: a window in front does not flash, and the request made before
  // attach() was not kept for later.
  EXPECT_TRUE(button.take().empty());
  progress.packReady(false);
  EXPECT_EQ(button.take(), (std::vector<std::string>{"flash"}));
}

}  // namespace
}  // namespace tv
