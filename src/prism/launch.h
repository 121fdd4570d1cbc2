// Starting Prism detached: its own window, or straight into the game.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "base/paths.h"

namespace tv {

// Starts program with args in workDir, standard handles on the null device,
// without a console and without waiting.
Status startDetached(const std::string& program, const std::string& workDir,
                     const std::vector<std::string>& args);

// prismlauncher.exe --launch Torvelund [--server <address>]
Status LaunchGame(const Paths& paths, const std::string& address);
// prismlauncher.exe with its own window.
Status OpenPrism(const Paths& paths);
// accounts.json in Prism is larger than 64 bytes.
bool HasPrismAccount(const Paths& paths);

}  // namespace tv
