#include "net/system_message_win.h"

#include <windows.h>

#include "base/text.h"
#include "base/utf.h"

namespace tv {

std::string systemMessage(unsigned long code) {
  wchar_t* text = nullptr;
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
  HMODULE winhttp = nullptr;
  // WinHTTP's codes (12000 to 12999) are not in the system's table.
  if (code >= 12000 && code < 13000) winhttp = GetModuleHandleW(L"winhttp.dll");
  DWORD length = 0;
  if (winhttp) {
    length = FormatMessageW(flags | FORMAT_MESSAGE_FROM_HMODULE, winhttp, code, 0,
                            reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  }
  if (length == 0) {
    length = FormatMessageW(flags | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0,
                            reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  }
  std::string message;
  if (length > 0 && text) message = trimSpace(narrow(std::wstring_view(text, length)));
  if (text) LocalFree(text);
  if (message.empty()) return format("код ошибки %lu", code);
  return format("%s (%lu)", message.c_str(), code);
}

}  // namespace tv
