// The files of one synchronisation that come from CurseForge: each such job
// gets its address and length from what earlier runs kept or, for the rest,
// from the API, one request per batch, before anything is downloaded.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/slim_lock.h"
#include "net/http.h"
#include "pack/curseforge_addresses.h"
#include "pack/curseforge_api.h"
#include "pack/guided_download.h"
#include "pack/job_list.h"
#include "pack/retry.h"

namespace tv {

class CurseForgeFiles {
 public:
  CurseForgeFiles(CurseForgeAccess access, const std::string& gameDir, Clock::duration retryStep,
                  RetryFn onRetry);
  CurseForgeFiles(const CurseForgeFiles&) = delete;
  CurseForgeFiles& operator=(const CurseForgeFiles&) = delete;

  // Gives every job of jobs that names a CurseForge file its address and
  // length; the list keeps its order. Without a key, and for a file the API
  // does not know, the run fails here. A file whose author keeps it off
  // other tools leaves the list for blocked() when the player can be guided
  // to it, and fails the run otherwise.
  Status resolve(const ContextPtr& ctx, JobList& jobs, const std::string& indexURL,
                 bool canGuide = false);

  // The files resolve() took off the list, with their mods' names and pages.
  [[nodiscard]] const std::vector<BlockedFile>& blocked() const { return blocked_; }

  // The key, for the download hosts only.
  [[nodiscard]] const ScopedHeader& downloadHeader() const { return downloadHeader_; }

  // The job again with an address asked for afresh, when its kept one
  // failed; none when there is no fresh one. From the download tasks.
  Result<job> renewed(const ContextPtr& ctx, const job& item);

  // Writes what this run resolved, once the game folder exists; a file that
  // cannot be written only costs a request next time.
  void keep();

 private:
  void loadOnce();  // with mu_ held

  const CurseForgeAccess access_;
  const ScopedHeader downloadHeader_;
  const std::string path_;
  const Clock::duration retryStep_;
  const RetryFn onRetry_;
  SlimLock mu_;  // guards everything below
  bool loaded_ = false;
  bool changed_ = false;
  KeptAddresses kept_;
  std::vector<BlockedFile> blocked_;  // written by resolve() alone
};

}  // namespace tv
