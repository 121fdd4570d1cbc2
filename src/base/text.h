// Small text helpers: printf-style formatting, %q quoting, case and trimming.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The format check for printf-style functions. MinGW's own printf knows no
// %zu or %lld; our formatting goes through its C99 printf, which does.
#if defined(__MINGW32__) && !defined(__clang__)
#define TV_PRINTF(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#else
#define TV_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#endif

namespace tv {

// printf-style formatting into a std::string.
std::string format(const char* fmt, ...) TV_PRINTF(1, 2);
std::string vformat(const char* fmt, va_list args) TV_PRINTF(1, 0);

// The text in double quotes with backslash escapes: a double quote and a
// backslash are escaped, control and other unprintable characters become
// \n, \t, \xNN or \uNNNN, printable Unicode (Cyrillic included) stays.
// Bytes that are not valid UTF-8 are written as \xNN.
std::string quote(std::string_view text);

// The text made safe to stand as one line among others: line breaks and
// other controls (C0, DEL, C1, U+2028, U+2029) are written as quote writes
// them (\n, \r, \t, \xNN, \uNNNN), and so is every byte that is not valid
// UTF-8. The rest, quotes and backslashes included, stands as it is.
std::string oneLine(std::string_view text);

// Printable ASCII without a quote or a backslash: text that a JSON or a TOML
// string holds as it stands, with nothing to escape.
bool isPlainASCII(std::string_view text);

// ASCII lower case; other bytes unchanged.
std::string lowerASCII(std::string_view text);
bool equalFoldASCII(std::string_view a, std::string_view b);

// Removes Unicode white space (ASCII blanks, tabs, line ends, NBSP...) at both ends.
std::string trimSpace(std::string_view text);

bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
std::vector<std::string> split(std::string_view text, char separator);

// "1,5 МБ": the count in MiB with one decimal and a decimal comma.
std::string humanMB(int64_t bytes);

}  // namespace tv
