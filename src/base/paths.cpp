#include "base/paths.h"

#include "base/path.h"

namespace tv {

Paths newPaths(const std::string& dir) {
  Paths paths;
  paths.Root = dir;
  paths.Prism = joinPath(dir, "prism");
  paths.Instance = joinPath(paths.Prism, "instances", "Torvelund");
  paths.MC = joinPath(paths.Instance, "minecraft");
  return paths;
}

std::string Paths::prismExe() const { return joinPath(Prism, "prismlauncher.exe"); }

}  // namespace tv
