#include "app/error_text.h"

#include <algorithm>

#include "base/text.h"

namespace tv {

namespace {

// Only where the player can do something on this computer; for a site
// that refuses or fails there is nothing but trying later, which the
// button offers.
const char* reasonHint(Reason reason) {
  switch (reason) {
    case Reason::NoConnection:
    case Reason::NameNotFound:
      return "Проверьте подключение к интернету.";
    case Reason::SecureConnection:
      return "Проверьте дату и время на ПК или антивирус.";
    case Reason::DiskFull:
      return "Освободите место на диске.";
    case Reason::FileBusy:
      return "Закройте игру или программу, которая держит файл.";
    case Reason::ConnectionRefused:
    case Reason::SiteError:
    case Reason::Damaged:
    case Reason::Unknown:
      return "";
  }
  return "";
}

// "запрос https://…" or "<operation> <path>" ("open C:\…"): where the
// failure was met, in the program's terms rather than a step's name.
bool namesRawSource(std::string_view part) {
  if (startsWith(part, "запрос ")) return true;
  const size_t blank = part.find(' ');
  if (blank == std::string_view::npos || blank == 0) return false;
  return std::all_of(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(blank),
                     [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

std::string reasonText(const Error& error) {
  switch (error.reason()) {
    case Reason::NoConnection:
      return "нет связи с сайтом";
    case Reason::NameNotFound:
      return "имя сайта не найдено";
    case Reason::ConnectionRefused:
      return "сайт не принимает подключения";
    case Reason::SecureConnection:
      return "не удалось установить защищённое соединение";
    case Reason::SiteError:
      return format("сайт ответил ошибкой %d", error.siteStatus());
    case Reason::DiskFull:
      return "на диске не хватает места";
    case Reason::FileBusy:
      return "файл занят другой программой";
    case Reason::Damaged:
      return "файл пришёл повреждённым";
    case Reason::Unknown:
      return "";
  }
  return "";
}

ErrorShown errorShown(std::string_view outcome, const Error& error, bool namesStep) {
  ErrorShown shown;
  shown.line = std::string(outcome) + ": ";
  const std::string reason = reasonText(error);
  if (reason.empty()) {
    shown.line += error.message();
    return shown;
  }
  const std::string& message = error.message();
  const size_t end = message.find(": ");
  if (namesStep && end != std::string::npos) {
    const std::string_view step = std::string_view(message).substr(0, end);
    if (!namesRawSource(step)) {
      shown.line += step;
      shown.line += ": ";
    }
  }
  shown.line += reason;
  shown.hint = reasonHint(error.reason());
  return shown;
}

}  // namespace tv
