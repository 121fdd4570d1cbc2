#include "base/win_error_win.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace tv {
namespace {

TEST(WindowsMessage, EveryTextEndsWithItsCode) {
  // A system code, a WinHTTP code (its own table or the Russian fallback)
  // and a code that no table knows.
  EXPECT_TRUE(endsWith(windowsMessage(2), " (2)")) << windowsMessage(2);
  EXPECT_TRUE(endsWith(windowsMessage(12029), " (12029)")) << windowsMessage(12029);
  EXPECT_GT(windowsMessage(12029).size(), std::string(" (12029)").size());
  EXPECT_EQ(windowsMessage(12999), "ошибка 12999");
  EXPECT_EQ(windowsMessage(0x2fffffffUL), "ошибка 805306367");
}

}  // namespace
}  // namespace tv
