/*
 * Shows what TRY and TRY_WRAP do with a value and with an error: the value passes on, while an
 * error returns early from the enclosing function with its kind kept.
 */
#include "base/error.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/status_matchers.h"

namespace tv {
namespace {

Result<std::unique_ptr<int>> boxed(int v) {
  if (v < 0) return Error("отрицательное", ErrorKind::DeadlineExceeded);
  return std::make_unique<int>(v);
}

Status check(int v) {
  if (v > 9) return Error("больше девяти");
  return {};
}

// One TRY of each shape: a move-only value, a Status, and a wrapped cause.
Result<int> twice(int v) {
  // With 4 all three steps pass and give 8; -1 stops here, and 10 stops at the check below.
  std::unique_ptr<int> box = TRY(boxed(v));
  TRY(check(*box));
  const int again = *TRY_WRAP(boxed(*box * 2), "второй раз");
  return again;
}

TEST(Try, PassesTheValueOn) {
  auto got = twice(4);
  ASSERT_OK(got);
  EXPECT_EQ(*got, 8);
}

TEST(Try, ReturnsTheFirstErrorWithItsKind) {
  EXPECT_ERROR(twice(-1), ErrorKind::DeadlineExceeded, "отрицательное");
  EXPECT_ERROR(twice(10), ErrorKind::Other, "больше девяти");
}

TEST(Try, WrapKeepsTheCausesKind) {
  // The macro returns a Status on error, so it needs a function of its own instead of the void
  // test body.
  auto wrapped = []() -> Status {
    TRY_WRAP(boxed(-1), "запрос");
    return {};
  }();
  EXPECT_ERROR(wrapped, ErrorKind::DeadlineExceeded, "запрос: отрицательное");
}

}  // namespace
}  // namespace tv
