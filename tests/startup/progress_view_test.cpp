#include <gtest/gtest.h>

#include "app/progress_view.h"

namespace tv {
namespace {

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
