// How a failure is put on the screen: what failed, then the plain reason a
// player can act on, and a line on what to do. The whole text goes to the log.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace tv {

struct ErrorShown {
  std::string line;  // "<outcome>: [<step>: ]<reason>", or the whole message without a reason
  // What the player can do on this computer ("Освободите место на диске.");
  // empty when only trying again later helps.
  std::string hint;
};

// outcome is what the screen says failed ("Ошибка", "Не удалось обновить
// сборку"). With namesStep, the step that failed, the first part of the
// message ("Prism Launcher", "torvelund.txt"), stands before the reason; a
// raw request or file operation ("запрос https://…", "open C:\…") is no
// step a player knows and is left out.
ErrorShown errorShown(std::string_view outcome, const Error& error, bool namesStep);

// The plain words of the error's reason ("сайт ответил ошибкой 500"); empty
// when it has none.
std::string reasonText(const Error& error);

}  // namespace tv
