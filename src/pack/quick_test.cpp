#include "pack/quick_test.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "pack/target.h"

namespace tv {
namespace {

// Below this many files one task is faster than starting others.
constexpr size_t kFilesPerTask = 512;
#ifdef _WIN32
// A look asks for the name's attributes without opening the file, and under
// Wine looks from several tasks only queue for each other: with 3,000 files
// four tasks took twice as long as one.
constexpr unsigned kMaxTasks = 1;
#else
constexpr unsigned kMaxTasks = 4;
#endif

bool unchanged(const stateFile& entry, const std::string& gameDir) {
  auto path = targetPath(gameDir, entry.Target);
  return path && statMatches(*path, entry);
}

}  // namespace

bool recordedFilesUnchanged(const std::map<std::string, stateFile>& files,
                            const std::string& gameDir) {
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
                       [&](const stateFile* e) { return unchanged(*e, gameDir); });
  }

  // The first file that fails ends the look for every task.
  std::atomic<bool> changed{false};
  auto look = [&](size_t first) {
    for (size_t i = first; i < installed.size() && !changed.load(std::memory_order_relaxed);
         i += tasks) {
      if (!unchanged(*installed[i], gameDir)) changed.store(true, std::memory_order_relaxed);
    }
  };
  std::vector<std::thread> helpers;
  unsigned untaken = 1;  // the first share no helper took
  for (; untaken < tasks; ++untaken) {
    try {
      helpers.emplace_back(look, untaken);
    } catch (const std::system_error&) {
      break;  // the system gives no more threads: this one looks at the rest
    }
  }
  look(0);
  for (unsigned t = untaken; t < tasks; ++t) look(t);
  for (auto& h : helpers) h.join();
  return !changed.load();
}

}  // namespace tv
