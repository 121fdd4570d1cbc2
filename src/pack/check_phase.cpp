#include <algorithm>
#include <cstdint>

#include "net/hash.h"
#include "pack/phases.h"
#include "pack/workers.h"

namespace tv {

void runCheckPhase(const ContextPtr& ctx, const std::vector<fileCheck>& checks, jobList& jobs,
                   std::map<std::string, stateFile>& files) {
  // Each task writes only the verdicts of the files it took, so the tasks
  // share nothing but the turn; the results follow in list order.
  enum Verdict : uint8_t { NotRead, Right, Wrong };
  std::vector<Verdict> verdicts(checks.size(), NotRead);
  auto check = [&](const fileCheck& item) {
    const job& download = item.download;
    auto have = hashFile(download.hashFmt, item.path);
    verdicts[static_cast<size_t>(&item - checks.data())] =
        have && digestMatches(*have, download.hash) ? Right : Wrong;
  };
  const int tasks = static_cast<int>(std::min<size_t>(kMetaWorkers, checks.size()));
  runLocalWorkers(ctx, tasks, checks, check);

  for (size_t i = 0; i < checks.size(); ++i) {
    const fileCheck& item = checks[i];
    switch (verdicts[i]) {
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
