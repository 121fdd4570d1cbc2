// The main screen's links beside the footer's: the whole text of an error
// («Подробнее», the error line itself takes the click too), and the tools
// in the top right corner (the file check and the log).
#pragma once

#include <vector>

#include "ui/painter.h"
#include "ui/screen.h"
#include "ui/ui_state.h"

namespace tv {

// Where the details link sits, under the error line in place of the bar.
inline constexpr int kDetailsLinkTop = 452;
inline constexpr int kDetailsLinkBottom = 466;

// With an error on the screen: «Подробнее» under it, and the button
// "details" over both.
void drawDetailsLink(Painter& p, const UIData& data, const ScreenView& view,
                     std::vector<button>& buttons);

// «Проверить файлы» ("repair") and «Журнал» ("log"), right-aligned at the
// top; the row has room on its left for more.
void drawToolLinks(Painter& p, const ScreenView& view, std::vector<button>& buttons);

}  // namespace tv
