// The work on one item of a synchronisation's download phase: one file
// downloaded into the game folder, tried again where a retry may help.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "base/file.h"
#include "base/slim_lock.h"
#include "net/download.h"
#include "pack/retry.h"
#include "pack/state.h"

namespace tv {

// One file to download into the game folder.
struct job {
  std::string key;        // the index entry the file belongs to
  std::string indexHash;  // the entry's hash in the index; recorded in the state
  std::string target;     // path in the game folder, "/" separators
  std::string url;
  std::string hashFmt;
  std::string hash;  // expected digest of the downloaded file
  // A file the pack takes from CurseForge: its file id (0: none), which
  // gives url and size once resolved; keptAddress: they come from an
  // earlier run's resolution.
  int64_t curseforgeFile = 0;
  int64_t size = -1;  // the size its source states; -1: none
  bool keptAddress = false;
};

inline constexpr int kDownloadAttempts = 3;
// A server's Retry-After is waited for up to this many steps (60 s at the
// usual step; tests that shorten the step shorten this too).
inline constexpr int kServerWaitSteps = 30;

// The wait before attempt n: n steps, or what the server asked for (capped),
// and a little jitter.
Clock::duration retryWait(int attempt, Clock::duration retryStep,
                          std::optional<Clock::duration> serverWait);

// What the downloads of one phase learn about the folders once instead of
// each for itself (every file call is dear on Windows): the folders that
// exist already, and what the launcher's partial folder held when the phase
// began, so that a download with nothing kept from an earlier run does not
// look for it.
class DownloadFolders {
 public:
  explicit DownloadFolders(const std::string& gameDir);

  // Creates folder and those above it unless this phase made or met it.
  Status ensure(const std::string& folder);
  // False when the partial folder held nothing for the download that keeps
  // its bytes at verifiedPath (the verified file, its partial file or its
  // record); true when it did or the folder could not be read.
  bool keptBefore(const std::string& verifiedPath) const;

 private:
  SlimLock mu_;  // guards made_
  std::set<std::string> made_;
  std::optional<std::set<std::string>> leftovers_;  // none: unknown
};

class CurseForgeFiles;

// On success the file lies at its target with the right digest. No
// download leaves less than diskReserve bytes free on the game folder's drive.
// folders, when given, is shared by the downloads of one phase. curseforge
// gives a file from CurseForge its key and, when a kept address fails, a
// fresh one. onLength hears of each attempt's request (net/download.h).
Result<stateFile> downloadJob(const ContextPtr& ctx, const std::string& gameDir,
                              const OnBytes& onBytes, const job& item,
                              Clock::duration retryStep = kRetryStep,
                              uint64_t diskReserve = kDiskReserve, const RetryFn& onRetry = {},
                              DownloadFolders* folders = nullptr,
                              CurseForgeFiles* curseforge = nullptr, const OnLength& onLength = {});

// The part of a "/" path after its last "/"; "." for an empty path.
std::string targetBaseName(std::string_view target);

}  // namespace tv
