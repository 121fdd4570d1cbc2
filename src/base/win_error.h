// Windows error codes as the system's own message text (in the user's
// language), for error texts the player reads. Windows only.
#pragma once

#ifdef _WIN32
#include <string>

namespace tv {

// The system message for the code, without the trailing line end; for a
// code the system does not know, "ошибка <code>". module names a DLL with
// its own message table (e.g. L"winhttp.dll"), or null for the system's.
std::string windowsMessage(unsigned long code, const wchar_t* module = nullptr);
// The same, but empty when neither table has a text for the code.
std::string windowsMessageText(unsigned long code, const wchar_t* module = nullptr);

}  // namespace tv
#endif
