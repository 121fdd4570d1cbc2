// The choice screen of optional mods, drawn in place of the main screen
// while the player chooses, and the main screen's link that opens it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/painter.h"
#include "ui/screen.h"
#include "ui/ui_state.h"

namespace tv {

// Two columns of five rows.
inline constexpr int kModsPerPage = 10;

// The title, a hint, a page of rows (a check box, the name and the
// description, each cut with "…" where it does not fit), the page links
// when there is more than one page, and «Продолжить». Returns the rows'
// buttons ("mod:<n>", n counted over all pages), "mods-prev" and
// "mods-next", and "mods-continue".
std::vector<button> drawChoiceScreen(Painter& p, const UIData& d, const ScreenView& view);

// «Моды по выбору» above the play button, with its button "mods", when the
// pack has optional mods.
void drawOptionalModsLink(Painter& p, const UIData& d, const ScreenView& view,
                          std::vector<button>& buttons);

// The row a "mod:<n>" button stands for, or none for any other id.
std::optional<size_t> modRowOf(const std::string& id);

// The number of pages the rows take; at least 1.
int modPages(const UIData& d);

}  // namespace tv
