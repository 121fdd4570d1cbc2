#include <atomic>
#include <mutex>

#include "base/slim_lock.h"
#include "base/worker_pool.h"
#include "net/http.h"
#include "pack/download_phase.h"
#include "pack/meta_phase.h"

namespace tv {

Status runMetaPhase(const ContextPtr& ctx, const std::vector<metaTask>& tasks,
                    const std::string& indexURL, const std::string& gameDir,
                    const ProgressFn& progress, JobList& jobs,
                    std::map<std::string, stateFile>& files, bool gameDirMadeByThisRun,
                    HeldOptionals* held) {
  // Guards jobs, files, held and firstError while the workers run.
  SlimLock mu;
  Status firstError;  // the first failure; success while there is none
  std::atomic<int> started{0};
  const int all = static_cast<int>(tasks.size());

  auto resolve = [&](const metaTask& task) {
    const int n = started.fetch_add(1) + 1;
    if (progress) progress(Progress{kPhaseCheckingMods, n, all, 0, 0, ""});
    auto outcome = resolveMeta(ctx, indexURL, gameDir, task, gameDirMadeByThisRun);
    std::lock_guard lock(mu);
    if (!outcome) {
      if (firstError.ok()) firstError = outcome.error();
      return;
    }
    if (outcome->optional && held) {
      (*held)[task.key] = std::move(*outcome);
      return;
    }
    if (outcome->download) jobs.push_back(*outcome->download);
    if (outcome->entry) files[task.key] = std::move(*outcome->entry);
  };
  // index.toml has just come from the metafiles' host, which told how it answers.
  runWorkers(ctx, carriesStreams(indexURL) ? kStreamedWorkers : kMetaFetchWorkers, tasks, resolve);
  return firstError;
}

}  // namespace tv
