// The system's own text for a Windows error code: WinHTTP codes from
// winhttp.dll's message table, the rest from the system's.
#pragma once

#include <string>

namespace tv {

// "<message> (<code>)", or "код ошибки <code>" when the system has no text.
std::string systemMessage(unsigned long code);

}  // namespace tv
