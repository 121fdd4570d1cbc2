// What the screens drawn in place of the main one draw alike: their colours,
// the wide accent button at the bottom right, the page links, the check box,
// and the numbered ids of their rows and links.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ui/accent.h"
#include "ui/painter.h"
#include "ui/screen.h"

namespace tv::screen_parts {

// The main screen's colours.
inline constexpr Colour kBackground = accentColour(0x0D1A2B);
inline constexpr Colour kLightText = accentColour(0xE9EEF5);
inline constexpr Colour kMutedText = accentColour(0x9FB3C8);
inline constexpr Colour kOnline = accentColour(0x58C789);
inline constexpr Colour kDivider = accentColour(0x2E4560);
inline constexpr Colour kRowHover = accentColour(0x16304B);
inline constexpr Colour kCard = accentColour(0x10243A);
inline constexpr Colour kHoverTop = accentColour(0xFF8C78);

// The screen's one action at the bottom right («Продолжить», «Отмена»),
// sized like the play button's face but shorter, its label centred by its
// measured width.
button drawBottomButton(Painter& p, FontHandle font, const std::string& id, const char* label,
                        const ScreenView& view);

// A link of the page row at x, or its muted text when it leads nowhere.
button drawPageLink(Painter& p, FontHandle font, const std::string& id, const std::string& label,
                    int x, bool enabled, const ScreenView& view);

// A 22-pixel check box at (x, y), ticked when on.
void drawCheckBox(Painter& p, int x, int y, bool on);

// The pages that rows take at perPage a page; at least 1.
int pagesFor(size_t rows, int perPage);

// n of an id "<prefix><n>" (decimal digits only); none for any other id.
std::optional<size_t> numberAfter(std::string_view prefix, const std::string& id);

}  // namespace tv::screen_parts
