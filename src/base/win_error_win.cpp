#include "base/win_error.h"

#include <windows.h>

#include "base/text.h"
#include "base/utf.h"

namespace tv {

namespace {

bool isWinHttpCode(unsigned long code) { return code >= 12000 && code < 13000; }

// The WinHTTP errors a player meets, for systems whose winhttp.dll carries
// no message table (Wine has none), so the text still says what happened.
const char* winHttpFallback(unsigned long code) {
  switch (code) {
    case 12002:
      return "сервер не ответил вовремя";
    case 12004:
      return "внутренняя ошибка WinHTTP";
    case 12005:
      return "неверный адрес";
    case 12006:
      return "адрес не поддерживается";
    case 12007:
      return "имя сервера не найдено";
    case 12017:
      return "операция отменена";
    case 12029:
      return "не удалось подключиться к серверу";
    case 12030:
      return "соединение с сервером прервано";
    case 12037:
      return "срок действия сертификата сервера истёк";
    case 12038:
      return "сертификат сервера выдан на другое имя";
    case 12044:
      return "сервер требует сертификат клиента";
    case 12045:
      return "сертификат сервера выдан неизвестным центром сертификации";
    case 12152:
      return "сервер прислал неверный ответ";
    case 12156:
      return "не удалось пройти по перенаправлению";
    case 12175:
      return "ошибка защищённого соединения";
    default:
      return nullptr;
  }
}

// The text in the table of module (null: the system's), trimmed; empty when
// the table has none for the code.
std::string tableText(unsigned long code, const wchar_t* module) {
  DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
  HMODULE handle = nullptr;
  if (module) {
    handle = GetModuleHandleW(module);
    flags |= FORMAT_MESSAGE_FROM_HMODULE;
  }
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(flags, handle, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (n > 0 && buffer) text = trimSpace(narrow(std::wstring_view(buffer, n)));
  if (buffer) LocalFree(buffer);
  return text;
}

}  // namespace

std::string windowsMessage(unsigned long code) {
  const bool winHttp = isWinHttpCode(code);
  std::string text = tableText(code, winHttp ? L"winhttp.dll" : nullptr);
  if (text.empty() && winHttp) {
    if (const char* fallback = winHttpFallback(code)) text = fallback;
  }
  if (text.empty()) return format("ошибка %lu", code);
  return format("%s (%lu)", text.c_str(), code);
}

}  // namespace tv
