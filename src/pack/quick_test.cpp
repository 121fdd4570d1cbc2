#include "pack/quick_test.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/path.h"
#include "pack/folder_look.h"
#include "pack/target.h"
#include "pack/workers.h"

namespace tv {
namespace {

// Below this many files one task is faster than starting others.
constexpr size_t kFilesPerTask = 512;
#ifdef _WIN32
// On Windows looks from more tasks mostly queue for each other: past two,
// more tasks made the look slower, not faster (bench/wine times the
// up-to-date start). The looks alone do scale; what the tasks wait for is
// most likely the one heap that the making of every path takes its small
// allocations from.
constexpr unsigned kMaxTasks = 2;
#else
constexpr unsigned kMaxTasks = 4;
#endif

bool unchanged(const stateFile& entry, const std::string& gameDir, const FolderLook& folder) {
  auto path = targetPath(gameDir, entry.Target);
  return path && folder.matches(*path, entry);
}

}  // namespace

bool recordedFilesUnchanged(const std::map<std::string, stateFile>& files,
                            const std::string& gameDir) {
  const FolderLook folder(gameDir);
  std::vector<const stateFile*> installed;
  installed.reserve(files.size());
  for (const auto& [key, entry] : files) {
    if (!entry.Target.empty()) installed.push_back(&entry);
  }
  const unsigned tasks = static_cast<unsigned>(
      std::min<size_t>({kMaxTasks, std::max(1u, std::thread::hardware_concurrency()),
                        installed.size() / kFilesPerTask + 1}));
  if (tasks <= 1) {
    return std::all_of(installed.begin(), installed.end(),
                       [&](const stateFile* e) { return unchanged(*e, gameDir, folder); });
  }

  // The first file that fails ends the look for every task; each task takes
  // the next file when it is free. When the system refuses the helpers, this
  // task looks at every file itself.
  std::atomic<bool> changed{false};
  std::atomic<size_t> next{0};
  auto look = [&] {
    while (!changed.load(std::memory_order_relaxed)) {
      const size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= installed.size()) return;
      if (!unchanged(*installed[i], gameDir, folder))
        changed.store(true, std::memory_order_relaxed);
    }
  };
  std::vector<std::thread> helpers = startWorkers(static_cast<int>(tasks) - 1, look);
  look();
  for (auto& h : helpers) h.join();
  return !changed.load();
}

EarlyQuickTest::EarlyQuickTest(std::string gameDir, std::chrono::milliseconds freshFor)
    : gameDir_(std::move(gameDir)), freshFor_(freshFor) {
  try {
    task_ = std::thread([this] {
      earlyLook look;
      look.state = loadState(joinPath(gameDir_, kStateFileName));
      look.filesUnchanged = recordedFilesUnchanged(look.state.Files, gameDir_);
      found_ = std::move(look);
      ended_ = Clock::now();
    });
  } catch (const std::system_error&) {
  }
}

EarlyQuickTest::~EarlyQuickTest() {
  if (task_.joinable()) task_.join();
}

void EarlyQuickTest::finish() {
  std::lock_guard lock(mu_);
  if (task_.joinable()) task_.join();
}

std::optional<earlyLook> EarlyQuickTest::take(const std::string& gameDir) {
  // The task writes found_ and ended_ before it ends; the join orders them
  // before what follows.
  finish();
  std::lock_guard lock(mu_);
  std::optional<earlyLook> look = std::exchange(found_, std::nullopt);
  if (!look || gameDir != gameDir_ || !(Clock::now() - ended_ < freshFor_)) return std::nullopt;
  return look;
}

}  // namespace tv
