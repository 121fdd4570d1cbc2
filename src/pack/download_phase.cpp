#include <algorithm>
#include <atomic>
#include <mutex>

#include "base/slim_lock.h"
#include "base/worker_pool.h"
#include "net/http.h"
#include "pack/download_phase.h"

namespace tv {

DownloadOutcome runDownloadPhase(const ContextPtr& ctx, const JobList& jobs,
                                 const std::string& gameDir, const ProgressFn& progress,
                                 std::map<std::string, stateFile>& files, Clock::duration retryStep,
                                 uint64_t diskReserve, const RetryFn& onRetry,
                                 CurseForgeFiles* curseforge) {
  // Cancelled by the first error, and in any case when the phase ends.
  const ScopedContext phase(Context::withCancel(ctx));
  // Guards files and firstError, and the cancel that goes with the first
  // error. Lock order: mu, then the contexts' own locks.
  SlimLock mu;
  Status firstError;              // the first failure; success while there is none
  std::atomic<int64_t> bytes{0};  // received, failed attempts included: for the log
  // What the bar measures: the bytes of the files in place or on their way
  // (an attempt that starts over counts again only past where the last one
  // got), out of the lengths known so far, told by sized of the files.
  std::atomic<int64_t> done{0};
  std::atomic<int64_t> known{0};
  std::atomic<int> sized{0};
  std::atomic<int> finished{0};
  const int all = static_cast<int>(jobs.size());
  DownloadFolders folders(gameDir);

  // No pack document states sizes: each file's length joins the total when
  // its response tells it, or when the file is in place.
  auto report = [&](const job& j) {
    if (!progress) return;
    Progress p{kPhaseDownloading, finished.load(), all, 0, 0, targetBaseName(j.target)};
    p.Sized = sized.load();
    // A length is counted before its bytes, so the known total is read last.
    p.BytesDone = done.load();
    p.BytesAll = known.load();
    if (p.Sized == 0) {
      // Nothing measured yet: the files and the bytes so far, as counts.
      p.BytesAll = 0;
      p.BytesDone = bytes.load();
    }
    progress(p);
  };

  // Wider when most files come from hosts whose answers came as streams.
  size_t streamed = 0;
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (carriesStreams(jobs[i].url)) ++streamed;
  }
  const int wide = streamed * 2 > jobs.size() ? kStreamedWorkers : kWideDownloadWorkers;
  // The first retry narrows the phase to kDownloadWorkers for its rest.
  std::atomic<int> working{wide};
  const RetryFn retried = [&](const std::string& target, int attempt, const Error& why) {
    working.store(kDownloadWorkers);
    if (onRetry) onRetry(target, attempt, why);
  };

  auto download = [&](const job& j) {
    // This file's share of done; only this job's task touches it.
    int64_t length = -1;  // as its first response told it
    int64_t attempt = 0;  // where the current attempt has got to
    int64_t counted = 0;  // what done holds of this file
    auto count = [&](int64_t reached) {
      if (reached > counted) done.fetch_add(reached - counted);
      counted = std::max(counted, reached);
    };
    const OnLength onLength = [&](int64_t total, int64_t from) {
      attempt = from;
      if (length < 0 && total > 0) {
        length = total;
        known.fetch_add(total);
        sized.fetch_add(1);
      }
      count(attempt);
    };
    const OnBytes onBytes = [&](int64_t n) {
      bytes.fetch_add(n);
      attempt += n;
      count(attempt);
      report(j);
    };
    auto got = downloadJob(phase.get(), gameDir, onBytes, j, retryStep, diskReserve, retried,
                           &folders, curseforge, onLength);
    if (got) {
      // A file placed without a download (kept by an earlier run), or one
      // whose length the server did not tell: its size is its length.
      if (length < 0) {
        known.fetch_add(got->Size);
        sized.fetch_add(1);
      }
      count(length < 0 ? got->Size : length);
    }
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
  const int workers = static_cast<int>(std::min<size_t>(wide, jobs.size()));
  runLocalWorkers(phase.get(), workers, jobs, download, {.active = &working});
  return DownloadOutcome{finished.load(), bytes.load(), std::move(firstError)};
}

}  // namespace tv
