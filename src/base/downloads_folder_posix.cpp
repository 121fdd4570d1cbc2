/*
 * Finds the user's downloads folder from the first source that gives a non-empty answer: the
 * environment, then the user-dirs.dirs setting, then Downloads under HOME. Without HOME the last
 * two are skipped and the result is empty. Nothing here checks that the folder exists.
 */
#include "base/downloads_folder.h"

#include <string_view>

#include "base/file.h"
#include "base/path.h"
#include "base/text.h"

namespace tv {
namespace {

// XDG_DOWNLOAD_DIR="$HOME/Downloads" as user-dirs.dirs writes it; empty
// when the line is not there.
std::string fromUserDirs(const std::string& home) {
  std::string config = getEnv("XDG_CONFIG_HOME");
  if (config.empty()) config = joinPath(home, ".config");
  auto text = readFileUpTo(joinPath(config, "user-dirs.dirs"), 64 << 10);
  if (!text) return {};
  for (const std::string& raw : split(*text, '\n')) {
    const std::string line = trimSpace(raw);
    constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=";
    if (!startsWith(line, kKey)) continue;
    std::string value = line.substr(kKey.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // $HOME is five characters, so with home /home/u the value $HOME/Downloads keeps /Downloads
    // and becomes /home/u/Downloads.
    if (startsWith(value, "$HOME")) value = std::string(home).append(value, 5);
    return value;
  }
  return {};
}

}  // namespace

std::string downloadsFolder() {
  if (std::string set = getEnv("XDG_DOWNLOAD_DIR"); !set.empty()) return set;
  const std::string home = getEnv("HOME");
  if (home.empty()) return {};
  if (std::string named = fromUserDirs(home); !named.empty()) return named;
  return joinPath(home, "Downloads");
}

}  // namespace tv
