// The two worker pools of a synchronisation: eight tasks resolve metafiles,
// six download files. Each is fed through a queue without buffer and writes
// its results, under the phase's one mutex, into what the caller owns.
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
inline constexpr int kDownloadWorkers = 6;

inline constexpr const char* kPhaseCheckingMods = "Сверяю моды…";
inline constexpr const char* kPhaseDownloading = "Скачиваю обновление…";

// Resolves every task: appends jobs to jobs and state entries to files. A
// failure does not stop the others; the first one is returned once every
// task handed out has been handled.
Status runMetaPhase(const ContextPtr& ctx, const std::vector<metaTask>& tasks,
                    const std::string& indexURL, const std::string& gameDir,
                    const ProgressFn& progress, jobList& jobs,
                    std::map<std::string, stateFile>& files);

// Reads and hashes the local files, in list order, on as many tasks as the
// metafile phase has (fewer for fewer files). A file with its entry's digest
// goes into files with the size and time it was looked at; any other gets its
// download appended to jobs, in list order. Nothing more is read once ctx
// ends, and a file not read gets neither: the caller then fails the run with
// the context's error.
void runCheckPhase(const ContextPtr& ctx, const std::vector<fileCheck>& checks, jobList& jobs,
                   std::map<std::string, stateFile>& files);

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
                                 uint64_t diskReserve = kDiskReserve, const RetryFn& onRetry = {});

}  // namespace tv
