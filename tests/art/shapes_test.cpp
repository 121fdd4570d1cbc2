#include "art/shapes.h"

#include <array>

#include <gtest/gtest.h>

namespace tv {
namespace {

TEST(InRoundRect, EdgesBelongAndCornersAreRound) {
  struct Case {
    double x, y;
    bool inside;
  };
  // The rectangle (0, 0)-(10, 6) with corners of radius 2.
  const auto cases = std::to_array<Case>({
      {5, 3, true},
      {0, 3, true},    // left edge
      {10, 6, false},  // the corner point lies outside the arc
      {5, 6, true},    // bottom edge
      {0.2, 0.2, false},
      {2 - 1.41, 2 - 1.41, true},   // just inside the arc (radius 1.994)
      {2 - 1.42, 2 - 1.42, false},  // just outside it (radius 2.008)
      {-0.001, 3, false},
      {10.001, 3, false},
      {5, -0.001, false},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(inRoundRect(cases[i].x, cases[i].y, 0, 0, 10, 6, 2), cases[i].inside) << "case " << i;
  }
}

TEST(InTri, EitherWindingAndEdgesCount) {
  struct Case {
    double x, y;
    bool inside;
  };
  const auto cases = std::to_array<Case>({
      {1, 1, true},
      {0, 0, true},  // a corner
      {2, 0, true},  // on an edge
      {2, 2, true},  // on the slanted edge
      {3, 2, false},
      {-0.01, 1, false},
      {1, -0.01, false},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(inTri(c.x, c.y, 0, 0, 4, 0, 0, 4), c.inside) << "case " << i;
    EXPECT_EQ(inTri(c.x, c.y, 0, 0, 0, 4, 4, 0), c.inside) << "reversed, case " << i;
  }
}

TEST(Clamp01, LimitsToTheUnitRange) {
  EXPECT_EQ(clamp01(-0.5), 0);
  EXPECT_EQ(clamp01(0.25), 0.25);
  EXPECT_EQ(clamp01(1.5), 1);
}

TEST(Mix, MovesColourAndKeepsAlpha) {
  const rgbaF c = mix({0, 1, 0.5, 0.3}, {1, 0, 0.5, 1}, 0.25);
  EXPECT_DOUBLE_EQ(c.r, 0.25);
  EXPECT_DOUBLE_EQ(c.g, 0.75);
  EXPECT_DOUBLE_EQ(c.b, 0.5);
  EXPECT_DOUBLE_EQ(c.a, 0.3);
}

}  // namespace
}  // namespace tv
