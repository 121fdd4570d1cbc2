// The Windows command line of a program and its arguments, quoted so that
// CommandLineToArgvW and the C runtime give back each argument unchanged.
// Portable, so that its rules are tested on every build.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tv {

// One argument: as it is when it needs no quotes, else in double quotes with
// a quote escaped and the backslashes before a quote (or the closing one)
// doubled. An empty argument is "".
std::string quoteWindowsArgument(std::string_view argument);

// The program path in double quotes (a Windows path holds no quote), then
// each argument, separated by blanks.
std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& args);

}  // namespace tv
