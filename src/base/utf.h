// UTF-8 inside the program, UTF-16 at every Windows call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tv {

// Invalid UTF-8 becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

#ifdef _WIN32
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);
// NUL-terminated wide text for a Windows call; none when the text holds a NUL,
// which the call could not see.
std::optional<std::wstring> wideForCall(std::string_view text);
#endif

}  // namespace tv
