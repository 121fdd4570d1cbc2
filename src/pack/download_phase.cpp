#include <algorithm>
#include <atomic>
#include <mutex>

#include "base/slim_lock.h"
#include "pack/phases.h"
#include "pack/workers.h"

namespace tv {

downloadOutcome runDownloadPhase(const ContextPtr& ctx, const jobList& jobs,
                                 const std::string& gameDir, const ProgressFn& progress,
                                 std::map<std::string, stateFile>& files, Clock::duration retryStep,
                                 uint64_t diskReserve, const RetryFn& onRetry) {
  // Cancelled by the first error, and in any case when the phase ends.
  const ScopedContext phase(Context::withCancel(ctx));
  // Guards files and firstError, and the cancel that goes with the first
  // error. Lock order: mu, then the contexts' and the queue's own locks.
  SlimLock mu;
  Status firstError;  // the first failure; success while there is none
  std::atomic<int64_t> bytes{0};
  std::atomic<int> finished{0};
  const int all = static_cast<int>(jobs.size());
  DownloadFolders folders(gameDir);

  // No pack document states sizes, so the bytes to come are not known.
  auto report = [&](const job& j) {
    if (progress)
      progress(Progress{kPhaseDownloading, finished.load(), all, bytes.load(), 0,
                        targetBaseName(j.target)});
  };

  // The first retry narrows the phase to kDownloadWorkers for its rest.
  std::atomic<int> working{kWideDownloadWorkers};
  const RetryFn retried = [&](const std::string& target, int attempt, const Error& why) {
    working.store(kDownloadWorkers);
    if (onRetry) onRetry(target, attempt, why);
  };

  auto download = [&](const job& j) {
    const OnBytes onBytes = [&](int64_t n) {
      bytes.fetch_add(n);
      report(j);
    };
    auto got =
        downloadJob(phase.get(), gameDir, onBytes, j, retryStep, diskReserve, retried, &folders);
    {
      std::lock_guard lock(mu);
      if (got) {
        files[j.key] = std::move(*got);
      } else if (firstError.ok()) {
        firstError = got.error();
        phase->cancel();
      }
    }
    finished.fetch_add(1);
    report(j);
  };
  // Each worker takes the next job itself: a hand-over per file woke every
  // waiting thread for each of thousands of small files.
  const int workers = static_cast<int>(std::min<size_t>(kWideDownloadWorkers, jobs.size()));
  runLocalWorkers(phase.get(), workers, jobs, download, &working);
  return downloadOutcome{finished.load(), bytes.load(), std::move(firstError)};
}

}  // namespace tv
