// A game folder synchronised with a pack on a real local test site, and the
// looks at the folder and its state file that the synchronisation's tests
// take; one per case when a table's cases each need a folder of their own.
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
#include "pack_site.h"
#include "support/temp_dir.h"

namespace tv::test {

struct SyncedFolder {
  // Short retry waits: a failing download gives up in milliseconds.
  Result<PackResult> sync(const std::string& packURL,
                          std::chrono::milliseconds retryStep = std::chrono::milliseconds(1)) {
    return SyncPack(Context::background(), packURL, gameDir, nullptr,
                    SyncOptions{.retryStep = retryStep});
  }
  std::string game(std::string_view rel) const {
    return dir.join("Игрок/minecraft/" + std::string(rel));
  }
  std::string read(std::string_view rel) const {
    return dir.read("Игрок/minecraft/" + std::string(rel));
  }
  void write(std::string_view rel, std::string_view data) {
    dir.write("Игрок/minecraft/" + std::string(rel), data);
  }
  bool exists(std::string_view rel) const {
    return dir.exists("Игрок/minecraft/" + std::string(rel));
  }
  packState state() const { return loadState(game(kStateFileName)); }
  // Every recorded file is there with its recorded size and time.
  void expectStateMatchesFolder() const {
    for (const auto& [key, entry] : state().Files) {
      if (entry.Target.empty()) continue;
      EXPECT_TRUE(statMatches(game(normalTarget(entry.Target)), entry))
          << key << " -> " << entry.Target;
    }
  }

  TestSite site;
  PackSite pack{site};
  TempDir dir;
  const std::string gameDir = dir.join("Игрок/minecraft");
};

}  // namespace tv::test
