// Brings a game folder into line with the pack that the site publishes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/context.h"
#include "base/disk_space.h"
#include "base/error.h"
#include "base/progress.h"
#include "pack/curseforge_api.h"
#include "pack/guided_download.h"
#include "pack/optional_mods.h"
#include "pack/pack_signature.h"
#include "pack/recorded_files.h"
#include "pack/retry.h"
#include "pack/target.h"

namespace tv {

struct PackResult {
  std::string Version;                          // pack.toml's version
  std::map<std::string, std::string> Versions;  // pack.toml's versions table
  int Downloaded = 0;
  int Removed = 0;
  bool UpToDate = false;        // nothing changed since the last run; nothing read or written
  int64_t BytesDownloaded = 0;  // bytes of the downloads, failed attempts included
  int Checked = 0;              // index.toml's entries that the run looked at; 0 when UpToDate
};

// What a synchronisation decided before its downloads, for the log.
struct PackCheck {
  std::string version;
  bool upToDate = false;
  int entries = 0;  // index.toml's entries; the recorded files when upToDate
  int toFetch = 0;  // files to download
  // pack.toml answered 304: the copy kept by the last run stood for it.
  bool packNotModified = false;
};

struct SyncOptions {
  // The wait before download attempt n (counted from 0) is n times this.
  std::chrono::milliseconds retryStep = kRetryStep;
  // The keys pack.toml must be signed by, checked before it is decoded.
  PackTrust trust;
  // No download leaves less than this free on the game folder's drive.
  uint64_t diskReserve = kDiskReserve;
  // Called once the plan is made, before any download; not called when the
  // run fails earlier.
  std::function<void(const PackCheck&)> onChecked;
  // A download attempt failed and another follows (from the download tasks).
  RetryFn onRetry;
  // Every file is checked by its digest: the state's record of a file's
  // size and time vouches for nothing (a file changed behind it is found).
  // The state still says which files an earlier pack installed.
  bool verifyAll = false;
  // The state and the look at its files, when they were made ahead of this
  // run; otherwise the run makes them itself.
  std::shared_ptr<LookAhead> early;
  // Where the player's choices among optional mods are kept; empty: nowhere,
  // and every optional mod takes its default.
  std::string choicesFile;
  // Asks the player about optional mods not chosen yet, before anything is
  // downloaded; none (no window, or a start that plays at once): they take
  // their defaults until a run that can ask.
  AskChoicesFn askChoices;
  // Where the pack's files from CurseForge are resolved, with the key.
  CurseForgeAccess curseforge;
  // The screen that guides the player to files whose authors keep them off
  // other tools, before anything is downloaded; without its show (no
  // window, or a start that plays at once) such a file fails the run.
  GuidedDownload guidedDownload;
};

Result<PackResult> SyncPack(const ContextPtr& ctx, const std::string& packURL,
                            const std::string& gameDir, const ProgressFn& progress);
Result<PackResult> SyncPack(const ContextPtr& ctx, const std::string& packURL,
                            const std::string& gameDir, const ProgressFn& progress,
                            const SyncOptions& options);

}  // namespace tv
