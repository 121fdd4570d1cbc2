// A second launcher on the same desktop: it finds the first one by its
// named mutex, raises the first one's window by its class, and ends.
#include "app/single_instance.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace tv {
namespace {

TEST(SingleInstance, ASecondCopyRaisesTheFirstOnesWindowAndEnds) {
  ASSERT_TRUE(singleInstance(false)) << "another launcher runs on this desktop";

  WNDCLASSW cls{};
  cls.lpfnWndProc = DefWindowProcW;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.lpszClassName = L"TorvelundLauncher";
  ASSERT_NE(RegisterClassW(&cls), 0);
  HWND first = CreateWindowExW(0, L"TorvelundLauncher", L"Torvelund", WS_OVERLAPPEDWINDOW, 0, 0,
                               300, 200, nullptr, nullptr, cls.hInstance, nullptr);
  ASSERT_NE(first, nullptr);
  ShowWindow(first, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(first));

  EXPECT_FALSE(singleInstance(false));
  EXPECT_FALSE(IsIconic(first)) << "the first copy's window is restored";

  DestroyWindow(first);
  UnregisterClassW(L"TorvelundLauncher", cls.hInstance);
}

}  // namespace
}  // namespace tv
