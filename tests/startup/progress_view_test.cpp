/*
 * Checks how progress reports turn into the phase, bar fraction and detail line that the user
 * sees. The first test takes single reports through progressShown and then showProgress into a
 * UIData. The later ones feed a ProgressMeter a series of reports with made-up clock times, so
 * speed, time left and a bar that never falls back are tested without waiting; there each result
 * depends on the reports before it.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "app/progress_view.h"

namespace tv {
namespace {

// A known byte total wins over the file count: 524288 of 1048576 gives 0.5, not 3/10. With neither
// total the fraction is -1, and bytes beyond the total give an unclamped 2.0.
TEST(ProgressView, ReportsBecomeLinesAndBar) {
  struct Case {
    Progress p;
    double fraction;
    std::string detail;
  } cases[] = {
      {{"Скачиваю", 3, 10, 524288, 1048576, "mods/a.jar"}, 0.5, "0,5 МБ из 1,0 МБ"},
      {{"Проверяю", 0, 0, 0, 0, "x"}, -1, ""},
      {{"Скачиваю", 3, 10, 0, 0, ""}, 0.3, "3 из 10"},
      {{"Скачиваю", 3, 10, 1572864, 0, "mods/a.jar"},
       0.3,
       "3 из 10  \u00b7  1,5 МБ  \u00b7  mods/a.jar"},
      {{"Обновляю", 0, 0, 2097152, 1048576, ""}, 2.0, "2,0 МБ из 1,0 МБ"},
  };
  for (const auto& c : cases) {
    UIData d;
    // Leftovers of an earlier state, which showProgress has to clear or overwrite.
    d.Error = "Ошибка: старая";
    d.Detail = "старое";
    ProgressShown shown = progressShown(c.p);
    showProgress(d, shown);
    EXPECT_EQ(d.Phase, c.p.Phase);
    EXPECT_EQ(d.Error, "");
    EXPECT_DOUBLE_EQ(d.Fraction, c.fraction);
    EXPECT_EQ(d.Detail, c.detail);
  }
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

using namespace std::chrono_literals;

TEST(ProgressMeter, SpeedAndTimeLeftComeOnceTheBytesHaveMovedAFewSeconds) {
  // 1 MiB a second of an 8 MiB download, a report every half second.
  ProgressMeter meter;
  const ProgressMeter::Clock::time_point start{};
  struct Step {
    std::chrono::milliseconds at;
    std::string detail;
  };
  const auto steps = std::to_array<Step>({
      {0ms, "0,0 МБ из 8,0 МБ"},
      {2500ms, "2,5 МБ из 8,0 МБ"},
      {3000ms, "3,0 МБ из 8,0 МБ  \u00b7  1,0 МБ/с  \u00b7  осталось 5 с"},
      {7000ms, "7,0 МБ из 8,0 МБ  \u00b7  1,0 МБ/с  \u00b7  осталось 1 с"},
  });
  size_t next = 0;
  for (auto at = 0ms; at <= 7000ms; at += 500ms) {
    // At 3000 ms this is 3145728 bytes, or 3 MiB; the 5 MiB left at 1 MiB/s give 5 s.
    Progress p{"Обновляю лаунчер до 1.0.1…", 0, 0, at.count() * 1048576 / 1000, 8 << 20, ""};
    const ProgressShown shown = meter.shown(p, start + at);
    if (next < steps.size() && steps[next].at == at) {
      EXPECT_EQ(shown.Detail, steps[next].detail) << "at " << at.count() << " ms";
      ++next;
    }
  }
  EXPECT_EQ(next, steps.size());
}

TEST(ProgressMeter, ANewPhaseStartsItsBarAndSpeedAfresh) {
  ProgressMeter meter;
  ProgressMeter::Clock::time_point now{};
  for (int i = 0; i <= 8; ++i, now += 500ms) {
    (void)meter.shown(Progress{"Скачиваю Prism…", 0, 0, i * 100000, 1000000, ""}, now);
  }
  // The old phase stood at 0.8, so 0.01 shows that the bar may drop when the phase changes.
  const ProgressShown next = meter.shown(Progress{"Распаковываю…", 0, 0, 1000, 100000, ""}, now);
  EXPECT_DOUBLE_EQ(next.Fraction, 0.01);
  EXPECT_EQ(next.Detail, "0,0 МБ из 0,1 МБ");
}

TEST(ProgressMeter, AGrowingTotalSlowsTheBarButNeverPullsItBack) {
  // Three files of ten told 1 MiB between them, then a large one 80 MiB.
  ProgressMeter meter;
  ProgressMeter::Clock::time_point now{};
  Progress p{"Скачиваю обновление…", 2, 10, 1 << 20, 1 << 20, "a.jar"};
  p.Sized = 3;
  const double before = meter.shown(p, now).Fraction;
  EXPECT_NEAR(before, 0.3, 1e-9);  // 1 MiB of an expected 10/3 MiB
  p.Sized = 4;
  // The expected total is now 81 MiB * 10 / 4 = 202.5 MiB, so a plain fraction would fall to about
  // 0.005.
  p.BytesAll += 80 << 20;
  const double grown = meter.shown(p, now += 100ms).Fraction;
  EXPECT_DOUBLE_EQ(grown, before);
  // 9 of 202.5 MiB is still only about 0.04, yet the bar must move on from 0.3.
  p.BytesDone += 8 << 20;
  const double moved = meter.shown(p, now += 100ms).Fraction;
  EXPECT_GT(moved, grown);
  p.Done = 10;
  p.Sized = 10;
  p.BytesDone = p.BytesAll = 100 << 20;
  EXPECT_DOUBLE_EQ(meter.shown(p, now += 100ms).Fraction, 1.0);
}

TEST(ProgressMeter, TextsOfSpeedAndTime) {
  EXPECT_EQ(speedText(1572864), "1,5 МБ/с");
  EXPECT_EQ(speedText(358400), "350 КБ/с");
  // Time left rounds up: 0.2 s reads as 1 s, and 61 s as 2 min.
  EXPECT_EQ(timeLeftText(0.2), "осталось 1 с");
  EXPECT_EQ(timeLeftText(59), "осталось 59 с");
  EXPECT_EQ(timeLeftText(61), "осталось 2 мин");
  EXPECT_EQ(timeLeftText(4000), "осталось больше часа");
}

}  // namespace
}  // namespace tv
