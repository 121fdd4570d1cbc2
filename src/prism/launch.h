// Starting Prism detached: its own window, or straight into the game.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "base/paths.h"

namespace tv {

// Starts program with args, each passed as exactly one argument, in workDir,
// standard handles on the null device, without a console, in a process group
// of its own, and without waiting for it (never through a shell).
Status startDetached(const std::string& program, const std::string& workDir,
                     const std::vector<std::string>& args);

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
