// The work on one item of a synchronisation's metafile phase: one metafile
// of the index resolved to the file it names.
#pragma once

#include <optional>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "pack/download_job.h"
#include "pack/optional_mods.h"
#include "pack/state.h"

namespace tv {

// One metafile entry of the index to resolve.
struct metaTask {
  std::string key;      // the entry's key
  std::string hash;     // digest of the metafile document
  std::string hashFmt;  // the entry's format
};

// What a metafile resolves to: a job to run, or a state entry to record.
struct MetaOutcome {
  std::optional<job> download;
  std::optional<stateFile> entry;
  // An optional mod: the job or the entry stands only when the player chose it.
  std::optional<OptionalMod> optional;
};

// A game folder that this run has just made holds nothing, so its file is
// not looked for.
Result<MetaOutcome> resolveMeta(const ContextPtr& ctx, const std::string& indexURL,
                                const std::string& gameDir, const metaTask& task,
                                bool gameDirMadeByThisRun = false);

}  // namespace tv
