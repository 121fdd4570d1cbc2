#include "pack/recorded_files.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>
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

// What a task needs of a recorded file, copied out of the state: the tasks
// read only these copies, so the state's own memory stays with the thread
// that frees it. Freed after other threads had read it, the state of a
// large pack took three times as long to free (sync_bench up-to-date).
struct RecordedLook {
  std::string_view target;  // in the copied text of every target
  int64_t size = 0;
  int64_t modTime = 0;
};

bool unchanged(const RecordedLook& recorded, const SafeFolder& gameDir, const FolderLook& folder) {
  auto path = targetPath(gameDir, recorded.target);
  if (!path) return false;
  auto info = folder.stat(*path);
  return info && infoMatches(*info, recorded.size, recorded.modTime);
}

}  // namespace

bool recordedFilesUnchanged(const std::map<std::string, stateFile>& files,
                            const std::string& gameDir) {
  const FolderLook folder(gameDir);
  const SafeFolder inside(gameDir, kPackPathRefusal);
  size_t textSize = 0;
  for (const auto& [key, entry] : files) textSize += entry.Target.size();
  std::string targets;  // every target, one after another; never grown below
  targets.reserve(textSize);
  std::vector<RecordedLook> installed;
  installed.reserve(files.size());
  for (const auto& [key, entry] : files) {
    if (entry.Target.empty()) continue;
    targets.append(entry.Target);
    const std::string_view target =
        std::string_view(targets).substr(targets.size() - entry.Target.size());
    installed.push_back(RecordedLook{target, entry.Size, entry.ModTime});
  }
  const unsigned tasks = static_cast<unsigned>(
      std::min<size_t>({kLookTasks, std::max(1u, std::thread::hardware_concurrency()),
                        installed.size() / kFilesPerTask + 1}));

  // The tasks take the files in runs: taken one at a time, the tasks queued
  // for the next one about as long as a look takes.
  std::vector<std::span<const RecordedLook>> runs;
  runs.reserve(installed.size() / kFilesPerRun + 1);
  for (size_t at = 0; at < installed.size(); at += kFilesPerRun)
    runs.push_back(std::span(installed).subspan(at, std::min(kFilesPerRun, installed.size() - at)));

  // The first file that fails ends the look for every task; each task takes
  // the next run when it is free, this one among them. When the system
  // refuses the others, this task looks at every file itself.
  const ContextPtr looking = Context::withCancel(Context::background());
  std::atomic<bool> changed{false};
  runLocalWorkers(looking, static_cast<int>(tasks), runs,
                  [&](std::span<const RecordedLook> run) {
                    for (const RecordedLook& recorded : run) {
                      if (changed.load(std::memory_order_relaxed)) return;
                      if (unchanged(recorded, inside, folder)) continue;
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
