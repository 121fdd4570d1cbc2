// The highlight colours of the screen, the logo and the sky, chosen once
// from TORVELUND_ACCENT when the program starts.
#pragma once

#include <cstdint>
#include <string_view>

namespace tv {

// Each colour is 0x00RRGGBB (red in bits 16 to 23).
struct accentSet {
  uint32_t base;  // the accent itself: progress fill, news dates, stripe, rule
  uint32_t hi;    // lighter tone: top of the play button
  uint32_t lo;    // darker tone: play button shadow, shaded stripe
  uint32_t link;  // server address and footer links
  uint32_t text;  // play button label and arrow
};

// The set named exactly "coral", "blue" or "green"; anything else, the
// empty name included, gives coral.
const accentSet& accentFor(std::string_view name);

// The built-in set (coral), whatever the environment says: what is made
// once for every player, such as the program's embedded icon, uses it.
const accentSet& builtInAccent();

// The set in use, read from TORVELUND_ACCENT during static initialisation,
// before main and before any thread; read-only afterwards.
const accentSet& accent();

}  // namespace tv
