/*
 * Pins the colours of the accent sets and the choice of a set by name, then checks the
 * program-wide accent against the one the environment names. Names without a set fall back to
 * coral, which is why coral is checked value by value first.
 */
#include "art/accent.h"

#include <array>
#include <string_view>

#include <gtest/gtest.h>

#include "base/file.h"

namespace tv {
namespace {

bool same(const accentSet& a, const accentSet& b) {
  return a.base == b.base && a.hi == b.hi && a.lo == b.lo && a.link == b.link && a.text == b.text;
}

TEST(AccentFor, OnlyExactKeysChooseASet) {
  const accentSet& coral = accentFor("coral");
  EXPECT_EQ(coral.base, 0xE5533Du);
  EXPECT_EQ(coral.hi, 0xF2735Eu);
  EXPECT_EQ(coral.lo, 0xC23E2Au);
  EXPECT_EQ(coral.link, 0xFF9B87u);
  EXPECT_EQ(coral.text, 0xFFFFFFu);
  EXPECT_EQ(accentFor("blue").base, 0x2F80EDu);
  EXPECT_EQ(accentFor("blue").lo, 0x1F66C8u);
  EXPECT_EQ(accentFor("green").base, 0x2FA35Au);
  EXPECT_EQ(accentFor("green").link, 0x7FD9A0u);

  // Case and blanks count: "Green" and "green " both give coral.
  const auto toCoral = std::to_array<std::string_view>({"", "Green", " green", "green ", "purple"});
  for (std::string_view name : toCoral) {
    EXPECT_TRUE(same(accentFor(name), coral)) << "'" << name << "'";
  }
}

// Run once as the test program is, and once more with TORVELUND_ACCENT=green.
TEST(Accent, FollowsTheEnvironmentAtStart) {
  EXPECT_TRUE(same(accent(), accentFor(getEnv("TORVELUND_ACCENT"))));
  // The literal colour catches a fallback to coral on both sides of the comparison above.
  if (getEnv("TORVELUND_ACCENT") == "green") {
    EXPECT_EQ(accent().base, 0x2FA35Au);
  }
}

}  // namespace
}  // namespace tv
