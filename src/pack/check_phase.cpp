#include <algorithm>
#include <mutex>

#include "net/hash.h"
#include "pack/phases.h"
#include "pack/workers.h"

namespace tv {

void runCheckPhase(const ContextPtr& ctx, const std::vector<fileCheck>& checks,
                   std::vector<job>& jobs, std::map<std::string, stateFile>& files) {
  // Guards jobs and files while the workers run.
  std::mutex mu;
  auto check = [&](const fileCheck& item) {
    const job& download = item.download;
    auto have = hashFile(download.hashFmt, item.path);
    const bool right = have && digestMatches(*have, download.hash);
    std::lock_guard lock(mu);
    if (right) {
      files[download.key] =
          stateFile{download.indexHash, download.target, item.info.size, item.info.mtime};
    } else {
      jobs.push_back(download);
    }
  };
  // A few files need no more tasks than there are files.
  const int workers = static_cast<int>(std::min<size_t>(kMetaWorkers, checks.size()));
  runWorkers(ctx, workers, checks, check);
}

}  // namespace tv
