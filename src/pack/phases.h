// The two worker pools of a synchronisation: the tasks that resolve
// metafiles and the ones that download files. Each writes its results,
// under the phase's one mutex, into what the caller owns.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/progress.h"
#include "pack/job_list.h"
#include "pack/jobs.h"
#include "pack/state.h"

namespace tv {

inline constexpr int kMetaWorkers = 8;
// Most of a pack's files are small, and each waits a round trip for its
// answer: on a player's line (30-150 ms away) six at once leave the line
// idle most of the time. So many transfers run at once, on as many kept
// connections; once a download has to be tried again (a host cutting or
// refusing connections, as flood protection does), the phase falls back to
// six. Metafiles, one small document each, are fetched as widely. Sixteen,
// not more: each transfer in flight costs its connection at the host and
// about 2 MiB of the launcher's memory under Wine, where it holds two
// threads (its worker, and the WinHTTP pool thread its pending read blocks)
// of about 1 MiB resident each, whatever their stack size (24 at once came
// to a peak of 96 MiB there); 16 already take a first install at 50 ms
// from 2.8 to 1.7 times what the line can carry.
inline constexpr int kDownloadWorkers = 6;
inline constexpr int kWideDownloadWorkers = 16;
inline constexpr int kMetaFetchWorkers = 16;
// Where the host's answers come as HTTP/2 streams, many transfers share one
// connection, and 64 at once take a first install at 50 ms to about 1.2
// times what the line can carry; the first retry still narrows to six.
inline constexpr int kStreamedWorkers = 64;

inline constexpr const char* kPhaseCheckingMods = "Сверяю моды…";
inline constexpr const char* kPhaseDownloading = "Скачиваю обновление…";

// The outcomes of optional mods by metafile key, held back from the jobs and
// the files until the player's choices are known.
using heldOptionals = std::map<std::string, metaOutcome>;

// Resolves every task: appends jobs to jobs and state entries to files, or,
// for an optional mod when held is given, puts its outcome into held. A
// failure does not stop the others; the first one is returned once every
// task handed out has been handled.
Status runMetaPhase(const ContextPtr& ctx, const std::vector<metaTask>& tasks,
                    const std::string& indexURL, const std::string& gameDir,
                    const ProgressFn& progress, jobList& jobs,
                    std::map<std::string, stateFile>& files, bool gameDirMadeByThisRun = false,
                    heldOptionals* held = nullptr);

struct downloadOutcome {
  int finished = 0;   // jobs finished, failed ones included
  int64_t bytes = 0;  // bytes received, failed attempts included
  Status status;      // success, or the first job's failure
};

// Runs the jobs in list order. The first failure cancels the phase's own
// child context, so running downloads break off and nothing more is started.
downloadOutcome runDownloadPhase(const ContextPtr& ctx, const jobList& jobs,
                                 const std::string& gameDir, const ProgressFn& progress,
                                 std::map<std::string, stateFile>& files,
                                 Clock::duration retryStep = kRetryStep,
                                 uint64_t diskReserve = kDiskReserve, const RetryFn& onRetry = {},
                                 curseForgeFiles* curseforge = nullptr);

}  // namespace tv
