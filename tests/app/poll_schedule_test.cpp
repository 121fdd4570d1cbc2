// The site poller's waits: the beat, its jitter, the process's place within
// the beat and the longer waits while the site keeps failing.
#include "app/poll_schedule.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <climits>
#include <limits>
#include <vector>

namespace tv {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A beat of 30 s with waits held at 300 s, so doubling reaches the limit at the fourth failure in
// a row.
const PollPace kPace{seconds(30), std::chrono::minutes(5)};

// The expected waits follow one rule: the beat doubled once per failure, held at the longest wait,
// then scaled by 0.9 + 0.2 * draw. Three failures give 30 * 8 = 240 s; a draw of 0.75 without
// failures gives 30 * 1.05 = 31.5 s.
TEST(PollWait, DoublesWithEachFailureUpToTheLongestAndSpreadsByTheDraw) {
  struct Case {
    PollPace pace;
    int failuresInRow;
    double draw;
    milliseconds wait;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The counts 64 and INT_MAX make sure that repeated doubling cannot overflow, and a negative
  // count is taken as no failures. A beat of zero stays zero however often it is doubled.
  const auto cases = std::to_array<Case>({
      {kPace, 0, 0.5, seconds(30)},
      {kPace, 0, 0.0, seconds(27)},
      {kPace, 0, 0.75, milliseconds(31500)},
      {kPace, 1, 0.5, seconds(60)},
      {kPace, 2, 0.5, seconds(120)},
      {kPace, 3, 0.5, seconds(240)},
      {kPace, 4, 0.5, seconds(300)},  // 480 s, held at the longest
      {kPace, 4, 0.0, seconds(270)},
      {kPace, 4, 0.75, seconds(315)},
      {kPace, 64, 0.5, seconds(300)},
      {kPace, INT_MAX, 0.5, seconds(300)},
      {kPace, -3, 0.5, seconds(30)},
      // Draws outside [0, 1) count as the nearest end.
      {kPace, 0, -1.0, seconds(27)},
      {kPace, 0, 2.0, seconds(33)},
      {kPace, 0, nan, seconds(27)},
      // A longest wait below the beat never shortens the beat.
      {{seconds(30), seconds(10)}, 3, 0.5, seconds(30)},
      {{seconds(30), seconds(45)}, 1, 0.5, seconds(45)},
      {{milliseconds(10), seconds(1)}, 2, 0.5, milliseconds(40)},
      {{milliseconds(0), seconds(1)}, 5, 0.5, milliseconds(0)},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(pollWait(c.pace, c.failuresInRow, c.draw).count(), c.wait.count())
        << "case " << i << ": " << c.failuresInRow << " failures, draw " << c.draw;
  }
}

TEST(PollWait, EveryDrawStaysWithinATenthOfTheWaitAndGrowsWithTheDraw) {
  for (int failures : {0, 1, 5}) {
    // A draw of 0.5 scales by exactly 1, so this is the wait before any spread.
    const milliseconds base = pollWait(kPace, failures, 0.5);
    milliseconds previous{0};
    for (int step = 0; step < 1000; ++step) {
      const milliseconds wait = pollWait(kPace, failures, step / 1000.0);
      // Both sides are multiplied out to stay in whole milliseconds. For a base of 30000 the wait
      // must be at least 27000 and below 33000; the upper bound is strict because the draws stop
      // at 0.999.
      ASSERT_GE(wait.count() * 10, base.count() * 9) << failures << " failures, step " << step;
      ASSERT_LT(wait.count() * 10, base.count() * 11) << failures << " failures, step " << step;
      ASSERT_GE(wait, previous) << failures << " failures, step " << step;
      previous = wait;
    }
  }
}

// The phase is the draw times the beat, so 0.999 of 30000 ms is 29970 ms. A draw below zero counts
// as zero.
TEST(PollPhase, IsTheDrawnShareOfOneBeat) {
  EXPECT_EQ(pollPhase(kPace, 0.0), seconds(0));
  EXPECT_EQ(pollPhase(kPace, 0.5), seconds(15));
  EXPECT_EQ(pollPhase(kPace, 0.999), milliseconds(29970));
  EXPECT_EQ(pollPhase(kPace, -0.5), seconds(0));
}

// The phase is added to the first wait only: 30 s plus half a beat is 45 s. If the first pass
// fails, its doubled wait is shifted too: 60 s + 0.25 * 30 s = 67.5 s. One successful pass clears
// the failure count, so the next failure starts again at 60 s.
TEST(PollSchedule, ShiftsTheSecondPassSlowsWhileFailingAndReturnsToTheBeat) {
  struct Pass {
    bool statusRead;
    double draw;
    milliseconds wait;
  };
  struct Case {
    const char* name;
    double phaseDraw;
    std::vector<Pass> passes;
  };
  const auto cases = std::to_array<Case>({
      {"a site that answers",
       0.5,
       {{true, 0.5, seconds(45)}, {true, 0.5, seconds(30)}, {true, 0.0, seconds(27)}}},
      {"a site that fails for a while",
       0.5,
       {{true, 0.5, seconds(45)},
        {false, 0.5, seconds(60)},
        {false, 0.5, seconds(120)},
        {false, 0.5, seconds(240)},
        {false, 0.5, seconds(300)},
        {false, 1.0, seconds(330)},
        {true, 0.5, seconds(30)},
        {false, 0.5, seconds(60)},
        {true, 0.5, seconds(30)}}},
      {"a site that is down at start",
       0.25,
       {{false, 0.5, milliseconds(67500)}, {false, 0.5, seconds(120)}, {true, 0.5, seconds(30)}}},
      {"no phase", 0.0, {{true, 0.5, seconds(30)}, {true, 0.5, seconds(30)}}},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The schedule carries the phase and the failure count from pass to pass, so each case needs
    // its own and the passes must run in order.
    PollSchedule schedule(kPace, c.phaseDraw);
    for (size_t i = 0; i < c.passes.size(); ++i) {
      const Pass& pass = c.passes[i];
      EXPECT_EQ(schedule.afterPass(pass.statusRead, pass.draw).count(), pass.wait.count())
          << "pass " << i;
    }
  }
}

}  // namespace
}  // namespace tv
