// Windows error codes as the system's own message text (in the user's
// language), for error texts the player reads. Windows only.
#pragma once

#ifdef _WIN32
#include <string>

#include "base/error.h"

namespace tv {

// "<message> (<code>)", the message without its trailing line end, or
// "ошибка <code>" when no table has a text for the code. WinHTTP's codes
// (12000 to 12999) are looked up in winhttp.dll's table, then in a Russian
// table of the common ones for systems whose DLL carries none.
std::string windowsMessage(unsigned long code);

// The plain reason a WinHTTP or Win32 code stands for; Unknown for the rest.
Reason windowsReason(unsigned long code);

}  // namespace tv
#endif
