// Starting Prism detached: its own window, or straight into the game.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "base/paths.h"

namespace tv {

// The arguments for Prism: --launch Torvelund, then --server <address> unless
// the address is empty.
std::vector<std::string> launchArguments(const std::string& address);

// prismlauncher.exe --launch Torvelund [--server <address>], in Paths.Prism.
Status LaunchGame(const Paths& paths, const std::string& address);
// prismlauncher.exe with its own window.
Status OpenPrism(const Paths& paths);
// accounts.json in Prism is larger than 64 bytes (its content is not read).
bool HasPrismAccount(const Paths& paths);

}  // namespace tv
