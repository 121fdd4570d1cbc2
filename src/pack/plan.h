// The decisions of one synchronisation before any network work: which files
// are right already, which metafiles to resolve and which files to download.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "pack/formats.h"
#include "pack/job_list.h"
#include "pack/resolve_meta.h"
#include "pack/state.h"

namespace tv {

struct Plan {
  explicit Plan(std::string_view indexURL) : jobs(indexURL) {}
  std::map<std::string, stateFile> files;  // entries right already, by key
  std::vector<metaTask> tasks;             // in the index's order
  JobList jobs;                            // in no particular order until sorted
};

// Where the plan looks. A game folder that this run has just made holds
// nothing, so no file in it is looked for.
struct PlanFolder {
  std::string gameDir;
  bool madeByThisRun = false;
};

// Decides every entry of the index against the old table and the game
// folder. The looks at the local files, and the reading and hashing of
// those that the state does not vouch for, run on as many tasks as the
// metafile phase has; the tasks come out in the index's order. A plain
// entry whose path is refused fails the plan with that error (the first
// such entry in the index's order), whatever else was looked at. Nothing
// more is looked at once ctx ends, and an entry not looked at is neither
// recorded nor downloaded: the caller then fails the run with the
// context's error.
Result<Plan> planSync(const ContextPtr& ctx, const indexToml& index, const std::string& indexURL,
                      const PlanFolder& folder, const std::map<std::string, stateFile>& old);

}  // namespace tv
