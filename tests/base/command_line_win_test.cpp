/*
 * Sends arguments through windowsCommandLine and back through the system's own CommandLineToArgvW,
 * and expects the same strings. Each argument is first tried alone behind fixed ones, then all
 * share one line, where a quoting slip in one would also disturb those after it.
 */
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <array>

#include "base/command_line.h"
#include "base/utf.h"

namespace tv {
namespace {

// What the started program reads back: its argv through CommandLineToArgvW.
std::vector<std::string> parsedBack(const std::string& line) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(widen(line).c_str(), &argc);
  std::vector<std::string> args;
  // If the split fails, argv is null and the list stays empty, which can't match since the
  // expected list starts with the program.
  for (int i = 0; argv != nullptr && i < argc; ++i) args.push_back(narrow(argv[i]));
  // One call frees the array and its strings together; the arguments are already copied, and null
  // is accepted.
  LocalFree(argv);
  return args;
}

TEST(WindowsCommandLine, EveryArgumentComesBackUnchanged) {
  const auto hostile = std::to_array<std::string>({
      "play.torvelund.ru",
      "",
      "two words",
      "tab\tinside",
      "\"",
      "\"quoted\"",
      "say \"hi\" now",
      "trailing\\",
      "trailing two\\\\",
      "C:\\my path\\",
      "\\\"",
      "a\\\\\\\"b",
      "--server",
      "--launch=evil",
      "& calc",
      "| calc",
      "%PATH%",
      "^&^|",
      "line\nbreak",
      "cr\r\nlf",
      "Сервер Торвелунд",
      "  leading and trailing  ",
  });
  const std::string program =
      "C:\\Users\\Иван Петров\\AppData\\Local\\Torvelund\\prism\\prismlauncher.exe";
  for (const std::string& arg : hostile) {
    SCOPED_TRACE(arg);
    std::vector<std::string> args = {"--launch", "Torvelund", "--server", arg};
    std::vector<std::string> want = {program};
    want.insert(want.end(), args.begin(), args.end());
    EXPECT_EQ(parsedBack(windowsCommandLine(program, args)), want);
  }
  // All of them at once, in order.
  std::vector<std::string> all(hostile.begin(), hostile.end());
  std::vector<std::string> want = {program};
  want.insert(want.end(), all.begin(), all.end());
  EXPECT_EQ(parsedBack(windowsCommandLine(program, all)), want);
}

}  // namespace
}  // namespace tv
