/*
 * Checks that `runCaught` lets no exception out of the body and logs it under the given name, with
 * the text of a `std::exception` and without one for any other thrown type.
 */
#include "base/system_callback.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include "base/file.h"
#include "base/log.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

TEST(RunCaught, AnExceptionEndsTheBodyAndIsLoggedWithWhereItHappened) {
  struct Case {
    std::function<void()> body;
    std::string logged;  // after the date and time
  };
  const auto cases = std::to_array<Case>({
      {[] { throw std::runtime_error("нет памяти для кадра"); },
       "окно: непредвиденная ошибка: нет памяти для кадра\n"},
      {[] { throw 42; }, "окно: непредвиденная ошибка\n"},
      {[] {}, ""},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    test::TempDir dir;
    const std::string path = dir.join("launcher.log");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    logSetOutput(file);
    runCaught("окно", cases[i].body);
    logSetOutput(nullptr);
    std::fclose(file);
    Result<std::string> text = readFile(path);
    ASSERT_TRUE(text) << "case " << i;
    // A body that does not throw logs nothing, and `substr(20)` on an empty text would itself
    // throw, so a short text is compared as it is.
    const std::string logged =
        text->size() > 20 ? text->substr(20) : *text;  // "2026/12/31 05:58:32 "
    EXPECT_EQ(logged, cases[i].logged) << "case " << i;
  }
}

}  // namespace
}  // namespace tv
