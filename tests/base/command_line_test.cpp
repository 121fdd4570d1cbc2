/*
 * Pins how single arguments are quoted for a Windows command line and how the program path and its
 * arguments are joined.
 */
#include "base/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace tv {
namespace {

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsIt) {
  struct Case {
    std::string arg;
    std::string want;
  };
  // Backslashes are doubled only in front of a quote, the closing one included: two before an
  // inner quote become five with its escape, while the one in "a\b c" stays single.
  const auto cases = std::to_array<Case>({
      {"play.torvelund.ru:25565", "play.torvelund.ru:25565"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\path\\", "C:\\path\\"},
      {"C:\\my path\\", "\"C:\\my path\\\\\""},
      {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
      {"a\\b c", "\"a\\b c\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"& calc", "\"& calc\""},
      {"&calc", "&calc"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << cases[i].arg);
    EXPECT_EQ(quoteWindowsArgument(cases[i].arg), cases[i].want);
  }
  EXPECT_EQ(windowsCommandLine("C:\\Program Files\\p.exe", {"--launch", "a b"}),
            "\"C:\\Program Files\\p.exe\" --launch \"a b\"");
}

}  // namespace
}  // namespace tv
