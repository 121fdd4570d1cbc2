#include "pack/recorded_files.h"

#include <algorithm>
#include <atomic>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/path.h"
#include "base/safe_path.h"
#include "base/worker_pool.h"
#include "pack/folder_look.h"
#include "pack/target.h"

namespace tv {
namespace {

// Below this many files one task is faster than starting others.
constexpr size_t kFilesPerTask = 512;
// How many files a task takes at once.
constexpr size_t kFilesPerRun = 32;

bool unchanged(const stateFile& entry, const SafeFolder& gameDir, const FolderLook& folder) {
  auto path = targetPath(gameDir, entry.Target);
  return path && folder.matches(*path, entry);
}

}  // namespace

bool recordedFilesUnchanged(const std::map<std::string, stateFile>& files,
                            const std::string& gameDir) {
  const FolderLook folder(gameDir);
  const SafeFolder inside(gameDir, kPackPathRefusal);
  std::vector<const stateFile*> installed;
  installed.reserve(files.size());
  for (const auto& [key, entry] : files) {
    if (!entry.Target.empty()) installed.push_back(&entry);
  }
  const unsigned tasks = static_cast<unsigned>(
      std::min<size_t>({kLookTasks, std::max(1u, std::thread::hardware_concurrency()),
                        installed.size() / kFilesPerTask + 1}));

  // The tasks take the files in runs: taken one at a time, the tasks queued
  // for the next one about as long as a look takes.
  std::vector<std::span<const stateFile* const>> runs;
  runs.reserve(installed.size() / kFilesPerRun + 1);
  for (size_t at = 0; at < installed.size(); at += kFilesPerRun)
    runs.push_back(std::span(installed).subspan(at, std::min(kFilesPerRun, installed.size() - at)));

  // The first file that fails ends the look for every task; each task takes
  // the next run when it is free, this one among them. When the system
  // refuses the others, this task looks at every file itself.
  const ContextPtr looking = Context::withCancel(Context::background());
  std::atomic<bool> changed{false};
  runLocalWorkers(looking, static_cast<int>(tasks), runs,
                  [&](std::span<const stateFile* const> run) {
                    for (const stateFile* entry : run) {
                      if (changed.load(std::memory_order_relaxed)) return;
                      if (unchanged(*entry, inside, folder)) continue;
                      changed.store(true, std::memory_order_relaxed);
                      looking->cancel();
                      return;
                    }
                  },
                  {.callerWorks = true});
  return !changed.load();
}

LookAhead::LookAhead(std::string gameDir, std::chrono::milliseconds freshFor)
    : gameDir_(std::move(gameDir)), freshFor_(freshFor) {
  try {
    task_ = std::thread([this] {
      EarlyLook look;
      look.state = loadState(joinPath(gameDir_, kStateFileName));
      look.filesUnchanged = recordedFilesUnchanged(look.state.Files, gameDir_);
      found_ = std::move(look);
      ended_ = Clock::now();
    });
  } catch (const std::system_error&) {
  }
}

LookAhead::~LookAhead() {
  if (task_.joinable()) task_.join();
}

void LookAhead::finish() {
  std::lock_guard lock(mu_);
  if (task_.joinable()) task_.join();
}

std::optional<EarlyLook> LookAhead::take(const std::string& gameDir) {
  // The task writes found_ and ended_ before it ends; the join orders them
  // before what follows.
  finish();
  std::lock_guard lock(mu_);
  std::optional<EarlyLook> look = std::exchange(found_, std::nullopt);
  if (!look || gameDir != gameDir_ || !(Clock::now() - ended_ < freshFor_)) return std::nullopt;
  return look;
}

}  // namespace tv
