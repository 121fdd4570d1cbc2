// The wide text a Windows call takes: every path, command line and window
// text goes through wideForCall.
#include "base/utf.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace tv {
namespace {

TEST(WideForCall, GivesTheTextAsUtf16) {
  struct Case {
    std::string text;
    std::wstring wide;
  };
  const auto cases = std::to_array<Case>({
      {"C:\\Users\\Иван\\моды", L"C:\\Users\\Иван\\моды"},
      {"", L""},                              // an empty text is still a text
      {"\xF0\x9D\x84\x9E", L"\xD834\xDD1E"},  // past U+FFFF: a surrogate pair
      {"a\xFF!", L"a\xFFFD!"},                // broken UTF-8 reaches the call as U+FFFD
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(wideForCall(cases[i].text), std::optional<std::wstring>(cases[i].wide));
  }
}

// The call would read the text only up to the NUL: a path cut there names
// another file, so no wide form is given at all.
TEST(WideForCall, TextWithANulHasNoWideForm) {
  using namespace std::string_literals;
  for (const std::string& text : {"\0a"s, "Игра\0.exe"s, "a\0"s}) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(wideForCall(text), std::nullopt);
  }
}

}  // namespace
}  // namespace tv
