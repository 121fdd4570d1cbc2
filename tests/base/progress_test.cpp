#include "base/progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace tv {
namespace {

TEST(ReportBytes, StartsAtZeroAndEveryCopyAddsToOneSum) {
  std::vector<Progress> seen;
  OnBytes counter = reportBytes([&](const Progress& p) { seen.push_back(p); }, "Скачиваю…", 100);
  OnBytes resumed = counter;
  resumed(40);  // the bytes an earlier start kept
  counter(25);
  counter(35);

  ASSERT_EQ(seen.size(), 4u);
  const int64_t want[] = {0, 40, 65, 100};
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].Phase, "Скачиваю…");
    EXPECT_EQ(seen[i].BytesDone, want[i]);
    EXPECT_EQ(seen[i].BytesAll, 100);
  }
}

// A caller that shows no progress still hands the counter to its download,
// which calls it for every chunk; calling the empty receiver would throw
// std::bad_function_call out of the download. Without a receiver the sum
// has no reader, so what the counter owes is to take every call quietly.
TEST(ReportBytes, WithoutAReceiverTheCounterStillRuns) {
  OnBytes counter = reportBytes(nullptr, "Скачиваю…", 0);
  ASSERT_TRUE(counter);
  OnBytes resumed = counter;
  EXPECT_NO_THROW(resumed(40));
  EXPECT_NO_THROW(counter(10));
}

}  // namespace
}  // namespace tv
