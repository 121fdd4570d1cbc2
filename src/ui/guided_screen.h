// The guided download's screen, drawn in place of the main screen while the
// launcher waits for files that the player fetches in the browser.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/painter.h"
#include "ui/screen.h"
#include "ui/ui_state.h"

namespace tv {

inline constexpr int kBlockedFilesPerPage = 5;

inline constexpr const char* kGuidedDownloadHint =
    "Скачайте эти файлы в браузере — лаунчер сам найдёт их в папке «Загрузки»";

// The title, the hint, a page of files (a box ticked once the file is in
// place, the mod's name, the file's name and the link to its page), how many
// are found, the page links when there is more than one page, and «Отмена».
// Returns the links' buttons ("blocked-page:<n>", n counted over all pages),
// "blocked-prev" and "blocked-next", and "blocked-cancel".
std::vector<button> drawGuidedScreen(Painter& p, const UIData& d, const ScreenView& view);

// The file a "blocked-page:<n>" button stands for, or none for any other id.
std::optional<size_t> blockedPageOf(const std::string& id);

// The number of pages the files take; at least 1.
int blockedPages(const UIData& d);

}  // namespace tv
