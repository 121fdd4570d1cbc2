// The metafile phase of a synchronisation: the index's metafiles handed out
// one at a time (runWorkers, base/worker_pool.h) to the tasks that resolve
// them. The phase writes the jobs and state entries they resolve to, under
// its one mutex, into what the caller owns.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/progress.h"
#include "pack/job_list.h"
#include "pack/resolve_meta.h"
#include "pack/state.h"

namespace tv {

inline constexpr int kMetaWorkers = 8;
// Metafiles, one small document each, are fetched as widely as the files
// of a download phase that has not had to try again (kWideDownloadWorkers).
inline constexpr int kMetaFetchWorkers = 16;

inline constexpr const char* kPhaseCheckingMods = "Сверяю моды…";

// The outcomes of optional mods by metafile key, held back from the jobs and
// the files until the player's choices are known.
using HeldOptionals = std::map<std::string, MetaOutcome>;

// Resolves every task: appends jobs to jobs and state entries to files, or,
// for an optional mod when held is given, puts its outcome into held. A
// failure does not stop the others; the first one is returned once every
// task handed out has been handled.
Status runMetaPhase(const ContextPtr& ctx, const std::vector<metaTask>& tasks,
                    const std::string& indexURL, const std::string& gameDir,
                    const ProgressFn& progress, JobList& jobs,
                    std::map<std::string, stateFile>& files, bool gameDirMadeByThisRun = false,
                    HeldOptionals* held = nullptr);

}  // namespace tv
