#include "pack/check_phase.h"

#include <algorithm>

#include "net/hash.h"
#include "pack/phases.h"
#include "pack/workers.h"

namespace tv {

CheckPhase::CheckPhase(const ContextPtr& ctx, const std::vector<fileCheck>& checks)
    : checks_(checks), verdicts_(checks.size(), NotRead) {
  if (checks.empty()) return;
  endHook_ = ctx->onDone([this] { stop_.store(true); });
  const int tasks = static_cast<int>(std::min<size_t>(kMetaWorkers, checks.size()));
  threads_ = startWorkers(tasks, [this] { work(); });
}

CheckPhase::~CheckPhase() { stopAndWait(); }

void CheckPhase::work() {
  while (!stop_.load(std::memory_order_relaxed)) {
    const size_t i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= checks_.size()) return;
    const job& download = checks_[i].download;
    auto have = hashFile(download.hashFmt, checks_[i].path);
    verdicts_[i] = have && digestMatches(*have, download.hash) ? Right : Wrong;
  }
}

void CheckPhase::stopAndWait() {
  stop_.store(true);
  for (auto& t : threads_) t.join();
  threads_.clear();
}

void CheckPhase::finish(std::vector<job>& jobs, std::map<std::string, stateFile>& files) {
  if (threads_.empty()) {
    work();  // the system gave no task: read them here
  } else {
    for (auto& t : threads_) t.join();
    threads_.clear();
  }
  for (size_t i = 0; i < checks_.size(); ++i) {
    const fileCheck& item = checks_[i];
    switch (verdicts_[i]) {
      case NotRead:
        break;
      case Right:
        files[item.download.key] = stateFile{item.download.indexHash, item.download.target,
                                             item.info.size, item.info.mtime};
        break;
      case Wrong:
        jobs.push_back(item.download);
        break;
    }
  }
}

}  // namespace tv
