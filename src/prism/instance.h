// Prism's settings and the game instance, written from the pack's versions.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/error.h"
#include "base/paths.h"

namespace tv {

inline constexpr const char* kInstanceName = "Torvelund";
inline constexpr const char* kDefaultGameVersion = "1.21.1";
// The most mmc-pack.json may hold to be read: the component list, which
// Prism fills out to a few KiB. A larger file is written anew.
inline constexpr int64_t kMmcPackCap = int64_t{1} << 20;

// Writes prismlauncher.cfg and instance.cfg when they are missing, and
// mmc-pack.json when it does not name the pack's game and NeoForge versions
// ("minecraft", "neoforge" in versions). A version with a line break is
// refused before anything is written.
Status EnsureInstance(const Paths& paths, const std::map<std::string, std::string>& versions);
// Writes prismlauncher.cfg in Paths.Prism when it is missing.
Status ensurePrismConfig(const Paths& paths);

// The contents written; memory is the MaxMemAlloc value in MiB.
std::string prismConfigText(const std::string& memory);
std::string instanceConfigText(const std::string& memory);
// The versions stand in it as JSON strings, escaped where they must be.
std::string mmcPackText(const std::string& game, const std::string& neoforge);

// "3072", "4096" or "6144" from the machine's memory.
std::string memMB();
// The same choice for a given total in MiB (0: unknown).
std::string memMBFor(uint64_t totalMiB);

}  // namespace tv
