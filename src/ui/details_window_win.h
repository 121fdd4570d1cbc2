// The window that shows an error's whole text with the log's last lines: a
// plain Windows window whose read-only edit box the player can select and
// copy from (Ctrl+C; Ctrl+A selects everything), with «Открыть журнал»
// and «Закрыть». The system's own controls give selection, the clipboard,
// scrolling, the keyboard and screen readers, which the drawn screen has
// none of.
#pragma once

#ifdef _WIN32
#include <functional>
#include <string>

#include "ui/handles_win.h"

struct tagMSG;
typedef struct tagMSG MSG;

namespace tv {

// Shows text ("\n" line ends) in the details window owned by owner, at the
// scale of the owner's screen: made anew, or brought to the front with the
// new text, everything selected. openLog runs on the window's thread when
// the player presses «Открыть журнал»; it must not wait. Window thread.
void showDetailsWindow(HWND owner, double scale, const std::string& text,
                       std::function<void()> openLog);

// For the message loop, before a message is dispatched: the details
// window's keyboard (Tab between its controls, Esc and Enter close it,
// Ctrl+A selects the whole text). True when the message was handled.
bool detailsWindowMessage(MSG* message);

// The details window, or null when none is shown.
HWND detailsWindow();

}  // namespace tv
#endif
