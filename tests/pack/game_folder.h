// A game folder in a fresh temporary folder, synchronised with a pack, and
// the looks at the folder and its state file that the synchronisation's
// tests take. It is read with the launcher's own file calls (readFile,
// pathExists), which reach past Windows' 260 characters as well.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/file.h"
#include "pack/state.h"
#include "pack/sync.h"
#include "pack/target.h"
#include "support/temp_dir.h"

namespace tv::test {

struct GameFolder {
  // Short retry waits: a failing download gives up in milliseconds.
  Result<PackResult> sync(const std::string& packURL,
                          std::chrono::milliseconds retryStep = std::chrono::milliseconds(1)) {
    return SyncPack(Context::background(), packURL, gameDir, nullptr,
                    SyncOptions{.retryStep = retryStep});
  }
  std::string game(std::string_view rel) const {
    return dir.join("Игрок/minecraft/" + std::string(rel));
  }
  // Empty when the file cannot be read.
  std::string read(std::string_view rel) const {
    auto text = readFile(game(rel));
    return text ? *text : std::string();
  }
  void write(std::string_view rel, std::string_view data) {
    dir.write("Игрок/minecraft/" + std::string(rel), data);
  }
  bool exists(std::string_view rel) const { return pathExists(game(rel)); }
  packState state() const { return loadState(game(kStateFileName)); }
  // Every recorded file is there with its recorded size and time.
  void expectStateMatchesFolder() const {
    for (const auto& [key, entry] : state().Files) {
      if (entry.Target.empty()) continue;
      EXPECT_TRUE(statMatches(game(normalTarget(entry.Target)), entry))
          << key << " -> " << entry.Target;
    }
  }

  TempDir dir;
  const std::string gameDir = dir.join("Игрок/minecraft");
};

}  // namespace tv::test
