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

TEST(ReportBytes, WithoutAReceiverTheCounterStillRuns) {
  OnBytes counter = reportBytes(nullptr, "Скачиваю…", 0);
  counter(10);
}

}  // namespace
}  // namespace tv
