#include "base/win_error_win.h"

#include <windows.h>

#include "base/text.h"
#include "base/utf.h"

namespace tv {

namespace {

bool isWinHttpCode(unsigned long code) { return code >= 12000 && code < 13000; }

// The codes a player meets: each with the plain reason it stands for and,
// for WinHTTP's, a text for systems whose winhttp.dll carries no message
// table (Wine has none), so the log still says what happened.
struct KnownCode {
  unsigned long code;
  Reason reason;
  const char* fallback;  // nullptr: the system's table has the text
};

constexpr KnownCode kKnownCodes[] = {
    {12002, Reason::NoConnection, "сервер не ответил вовремя"},
    {12004, Reason::Unknown, "внутренняя ошибка WinHTTP"},
    {12005, Reason::Unknown, "неверный адрес"},
    {12006, Reason::Unknown, "адрес не поддерживается"},
    {12007, Reason::NameNotFound, "имя сервера не найдено"},
    {12017, Reason::Unknown, "операция отменена"},
    {12029, Reason::ConnectionRefused, "не удалось подключиться к серверу"},
    {12030, Reason::NoConnection, "соединение с сервером прервано"},
    {12037, Reason::SecureConnection, "срок действия сертификата сервера истёк"},
    {12038, Reason::SecureConnection, "сертификат сервера выдан на другое имя"},
    {12044, Reason::SecureConnection, "сервер требует сертификат клиента"},
    {12045, Reason::SecureConnection, "сертификат сервера выдан неизвестным центром сертификации"},
    {12057, Reason::SecureConnection, "не удалось проверить отзыв сертификата сервера"},
    {12152, Reason::NoConnection, "сервер прислал неверный ответ"},
    {12156, Reason::Unknown, "не удалось пройти по перенаправлению"},
    {12157, Reason::SecureConnection, "ошибка защищённого канала"},
    {12169, Reason::SecureConnection, "неверный сертификат сервера"},
    {12175, Reason::SecureConnection, "ошибка защищённого соединения"},
    {12179, Reason::SecureConnection, "сертификат сервера не подходит для этого сайта"},
    {ERROR_DISK_FULL, Reason::DiskFull, nullptr},
    {ERROR_HANDLE_DISK_FULL, Reason::DiskFull, nullptr},
    {ERROR_SHARING_VIOLATION, Reason::FileBusy, nullptr},
    {ERROR_LOCK_VIOLATION, Reason::FileBusy, nullptr},
    {ERROR_USER_MAPPED_FILE, Reason::FileBusy, nullptr},
};

const KnownCode* knownCode(unsigned long code) {
  for (const KnownCode& known : kKnownCodes) {
    if (known.code == code) return &known;
  }
  return nullptr;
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
    const KnownCode* known = knownCode(code);
    if (known && known->fallback) text = known->fallback;
  }
  if (text.empty()) return format("ошибка %lu", code);
  return format("%s (%lu)", text.c_str(), code);
}

Reason windowsReason(unsigned long code) {
  const KnownCode* known = knownCode(code);
  return known ? known->reason : Reason::Unknown;
}

}  // namespace tv
