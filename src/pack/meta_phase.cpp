#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include "pack/hand_off.h"
#include "pack/phases.h"

namespace tv {

std::optional<Error> runMetaPhase(const ContextPtr& ctx, const std::vector<metaTask>& tasks,
                                  const std::string& indexURL, const std::string& gameDir,
                                  const ProgressFn& progress, std::vector<job>& jobs,
                                  std::map<std::string, stateFile>& files) {
  // Guards jobs, files and firstError while the workers run.
  std::mutex mu;
  std::optional<Error> firstError;
  std::atomic<int> started{0};
  const int all = static_cast<int>(tasks.size());
  HandOff<const metaTask*> queue(ctx);

  auto resolve = [&](const metaTask& task) {
    const int n = started.fetch_add(1) + 1;
    if (progress) progress(Progress{kPhaseCheckingMods, n, all, 0, 0, ""});
    auto outcome = resolveMeta(ctx, indexURL, gameDir, task);
    std::lock_guard lock(mu);
    if (!outcome) {
      if (!firstError) firstError = outcome.error();
      return;
    }
    if (outcome->download) jobs.push_back(std::move(*outcome->download));
    if (outcome->entry) files[task.key] = std::move(*outcome->entry);
  };
  auto worker = [&] {
    while (auto task = queue.take()) resolve(**task);
  };

  std::vector<std::thread> workers;
  workers.reserve(kMetaWorkers);
  for (int i = 0; i < kMetaWorkers; ++i) {
    try {
      workers.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // the system gives no more threads: the ones running take the whole queue
    }
  }
  for (const metaTask& task : tasks) {
    if (ctx->done()) break;
    if (workers.empty()) {
      resolve(task);  // not one worker: the calling thread does the work itself
    } else if (!queue.give(&task)) {
      break;
    }
  }
  queue.close();
  for (auto& t : workers) t.join();
  return firstError;
}

}  // namespace tv
