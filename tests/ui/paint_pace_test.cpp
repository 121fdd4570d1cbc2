#include "ui/paint_pace.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

using namespace std::chrono_literals;
using Step = PaintPace::Step;

TEST(PaintPace, AStreamOfRefreshesPaintsOnceAFrameAndNeverDropsTheLast) {
  PaintPace pace;
  const auto t0 = PaintPace::Clock::now();
  // Nothing painted yet: at once.
  EXPECT_EQ(pace.refresh(t0), Step::PaintNow);
  pace.painted(t0);
  // Within the frame: one timer for the rest of it, and the refreshes
  // behind it wait for that timer instead of starting their own.
  EXPECT_EQ(pace.refresh(t0 + 5ms), Step::PaintLater);
  EXPECT_EQ(pace.delay(), 11ms);
  EXPECT_EQ(pace.refresh(t0 + 6ms), Step::AlreadyLater);
  EXPECT_EQ(pace.refresh(t0 + 40ms), Step::AlreadyLater);
  EXPECT_TRUE(pace.timerPending());
  pace.timerDone();
  pace.painted(t0 + 17ms);
  // A fraction of a millisecond left still waits a whole one, never zero.
  EXPECT_EQ(pace.refresh(t0 + 17ms + 15900us), Step::PaintLater);
  EXPECT_EQ(pace.delay(), 1ms);
  pace.timerDone();
  // A frame after the last paint: at once.
  EXPECT_EQ(pace.refresh(t0 + 33ms), Step::PaintNow);
}

}  // namespace
}  // namespace tv
