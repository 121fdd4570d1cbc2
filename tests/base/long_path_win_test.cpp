// The long form of Windows paths. Wine lets plain paths run past 260
// characters, so only the form itself shows that Windows will take them.
#include "base/long_path_win.h"

#include <gtest/gtest.h>

#include <array>

#include "base/utf.h"

namespace tv {
namespace {

TEST(LongPath, FullPathsTakeThePrefixOnce) {
  struct Case {
    const char* path;
    const wchar_t* wide;
  };
  const auto cases = std::to_array<Case>({
      {"C:\\Users\\Иван\\x.jar", L"\\\\?\\C:\\Users\\Иван\\x.jar"},
      {"C:/Users/a/../b/./x.jar", L"\\\\?\\C:\\Users\\b\\x.jar"},
      {"\\\\server\\share\\mods\\x.jar", L"\\\\?\\UNC\\server\\share\\mods\\x.jar"},
      {"\\\\?\\C:\\already\\long", L"\\\\?\\C:\\already\\long"},
      {"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].path);
    EXPECT_EQ(longPathForCall(cases[i].path), std::wstring(cases[i].wide));
  }
  const std::string deep = "C:\\" + std::string(300, 'd') + "\\x.txt";
  EXPECT_EQ(longPathForCall(deep), L"\\\\?\\" + widen(deep));
  EXPECT_FALSE(longPathForCall(std::string("a\0b", 3)).has_value());
}

TEST(LongPath, RelativePathsBecomeFull) {
  auto wide = longPathForCall("x.txt");
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(wide->rfind(L"\\\\?\\", 0), 0u);
  EXPECT_EQ(wide->substr(wide->size() - 6), L"\\x.txt");
}

}  // namespace
}  // namespace tv
