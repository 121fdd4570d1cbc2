// The download phase of a synchronisation: the jobs downloaded by tasks
// that take turns at the job list (runLocalWorkers, base/worker_pool.h).
// The phase writes each file's state entry, under its one mutex, into what
// the caller owns.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/progress.h"
#include "pack/download_job.h"
#include "pack/job_list.h"
#include "pack/state.h"

namespace tv {

// Most of a pack's files are small, and each waits a round trip for its
// answer: on a player's line (30-150 ms away) six at once leave the line
// idle most of the time. So many transfers run at once, on as many kept
// connections; once a download has to be tried again (a host cutting or
// refusing connections, as flood protection does), the phase falls back to
// six. Metafiles, one small document each, are fetched as widely. Sixteen,
// not more: each transfer in flight costs its connection at the host and
// memory of its own in the Windows client (two threads under Wine), which
// memory_wine.sh holds to its target, while line_bench shows what more
// transfers buy on a line.
inline constexpr int kDownloadWorkers = 6;
inline constexpr int kWideDownloadWorkers = 16;
// Where the host's answers come as HTTP/2 streams, many transfers share a few
// connections, so a phase runs this many at once (line_bench measures it on a
// long line); the first retry still narrows to six.
inline constexpr int kStreamedWorkers = 64;

inline constexpr const char* kPhaseDownloading = "Скачиваю обновление…";

struct DownloadOutcome {
  int finished = 0;   // jobs finished, failed ones included
  int64_t bytes = 0;  // bytes received, failed attempts included
  Status status;      // success, or the first job's failure
};

// Runs the jobs in list order. The first failure cancels the phase's own
// child context, so running downloads break off and nothing more is started.
DownloadOutcome runDownloadPhase(const ContextPtr& ctx, const JobList& jobs,
                                 const std::string& gameDir, const ProgressFn& progress,
                                 std::map<std::string, stateFile>& files,
                                 Clock::duration retryStep = kRetryStep,
                                 uint64_t diskReserve = kDiskReserve, const RetryFn& onRetry = {},
                                 CurseForgeFiles* curseforge = nullptr);

}  // namespace tv
