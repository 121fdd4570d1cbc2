// The launcher's log: "2026/12/31 04:55:00 message", a line end added when
// missing; line ends and other controls inside a message are written as
// escapes (\n, \r, \xNN, \u2028...), as oneLine in base/text.h says.
#pragma once

#include <cstdio>
#include <string_view>

#include "base/text.h"

namespace tv {

// Where log lines go; standard error until a file is set. The logger does not
// own the file.
void logSetOutput(std::FILE* out);
void logLine(std::string_view message);
void logf(const char* fmt, ...) TV_PRINTF(1, 2);

}  // namespace tv
