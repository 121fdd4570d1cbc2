// Brings a game folder into line with the pack that the site publishes.
#pragma once

#include <map>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "base/progress.h"

namespace tv {

inline constexpr const char* kStateFileName = ".torvelund-state.json";

struct PackResult {
  std::string Version;                          // pack.toml's version
  std::map<std::string, std::string> Versions;  // pack.toml's versions table
  int Downloaded = 0;
  int Removed = 0;
  bool UpToDate = false;
};

Result<PackResult> SyncPack(const ContextPtr& ctx, const std::string& packURL,
                            const std::string& gameDir, const ProgressFn& progress);

}  // namespace tv
