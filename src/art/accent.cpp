#include "art/accent.h"

#include <array>
#include <utility>

#include "base/file.h"

namespace tv {
namespace {

constexpr std::array<std::pair<std::string_view, accentSet>, 3> kAccents = {{
    {"coral", {0xE5533D, 0xF2735E, 0xC23E2A, 0xFF9B87, 0xFFFFFF}},
    {"blue", {0x2F80ED, 0x4D97F5, 0x1F66C8, 0x7DB8FF, 0xFFFFFF}},
    {"green", {0x2FA35A, 0x45BC70, 0x23874A, 0x7FD9A0, 0xFFFFFF}},
}};

// Chosen here, during static initialisation, so the choice is made before
// main reads the command line and before any thread or window exists.
const accentSet& chosenAtStart = accent();

}  // namespace

const accentSet& accentFor(std::string_view name) {
  for (const auto& [key, colours] : kAccents) {
    if (key == name) return colours;
  }
  return kAccents[0].second;
}

const accentSet& builtInAccent() { return kAccents[0].second; }

const accentSet& accent() {
  static const accentSet chosen = accentFor(getEnv("TORVELUND_ACCENT"));
  return chosen;
}

}  // namespace tv
