#include "base/win_error.h"

#include <windows.h>

#include "base/text.h"
#include "base/utf.h"

namespace tv {

std::string windowsMessageText(unsigned long code, const wchar_t* module) {
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
  HMODULE handle = nullptr;
  if (module) {
    handle = GetModuleHandleW(module);
    flags |= FORMAT_MESSAGE_FROM_HMODULE;
  }
  flags |= FORMAT_MESSAGE_FROM_SYSTEM;
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(flags, handle, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (n > 0 && buffer) text = trimSpace(narrow(std::wstring_view(buffer, n)));
  if (buffer) LocalFree(buffer);
  return text;
}

std::string windowsMessage(unsigned long code, const wchar_t* module) {
  std::string text = windowsMessageText(code, module);
  if (text.empty()) text = format("ошибка %lu", code);
  return text;
}

}  // namespace tv
