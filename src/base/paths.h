// The launcher's four data folders, worked out once at start.
#pragma once

#include <string>

namespace tv {

struct Paths {
  std::string Root;      // the data folder, exactly as given
  std::string Prism;     // Root\prism: the portable Prism installation
  std::string Instance;  // Prism\instances\Torvelund: the game instance
  std::string MC;        // Instance\minecraft: the game folder

  std::string prismExe() const;  // Prism\prismlauncher.exe
};

Paths newPaths(const std::string& dir);

}  // namespace tv
