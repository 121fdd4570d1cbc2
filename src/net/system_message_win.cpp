#include "net/system_message_win.h"

#include "base/text.h"
#include "base/win_error.h"

namespace tv {

namespace {

// The WinHTTP errors a player meets, for systems whose winhttp.dll carries
// no message table (Wine has none), so the text still says what happened.
const char* winhttpFallback(unsigned long code) {
  switch (code) {
    case 12002: return "сервер не ответил вовремя";
    case 12004: return "внутренняя ошибка WinHTTP";
    case 12005: return "неверный адрес";
    case 12006: return "адрес не поддерживается";
    case 12007: return "имя сервера не найдено";
    case 12017: return "операция отменена";
    case 12029: return "не удалось подключиться к серверу";
    case 12030: return "соединение с сервером прервано";
    case 12037: return "срок действия сертификата сервера истёк";
    case 12038: return "сертификат сервера выдан на другое имя";
    case 12044: return "сервер требует сертификат клиента";
    case 12045: return "сертификат сервера выдан неизвестным центром сертификации";
    case 12152: return "сервер прислал неверный ответ";
    case 12156: return "не удалось пройти по перенаправлению";
    case 12175: return "ошибка защищённого соединения";
    default: return nullptr;
  }
}

}  // namespace

std::string systemMessage(unsigned long code) {
  // WinHTTP's codes (12000 to 12999) are not in the system's table.
  const bool winhttp = code >= 12000 && code < 13000;
  std::string message = windowsMessageText(code, winhttp ? L"winhttp.dll" : nullptr);
  if (message.empty() && winhttp) {
    if (const char* text = winhttpFallback(code)) message = text;
  }
  if (message.empty()) return format("код ошибки %lu", code);
  return format("%s (%lu)", message.c_str(), code);
}

}  // namespace tv
