// Files whose authors keep them off other tools: CurseForge gives no address
// for them, so the player fetches them in the browser, and the launcher takes
// each one from the Downloads folder (or from where the player put it in the
// game folder) once its size and digest match, whatever its name.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "pack/download_job.h"
#include "pack/state.h"

namespace tv {

struct BlockedFile {
  std::string modName;   // the mod's name on CurseForge, else the file name
  std::string fileName;  // the file's name on CurseForge
  std::string page;      // the file's page on CurseForge; empty: none known
  job item;              // the download it stands for: target, digest, size
};

// The screen that lists the blocked files while the launcher waits for them,
// and where the player's browser saves.
struct GuidedDownload {
  // The player's Downloads folder; empty: none known, and only the game
  // folder's places are watched.
  std::string downloadsFolder;
  // Shows the files and gives the context the wait runs under: a child of
  // ctx that the screen ends when the player cancels.
  std::function<ContextPtr(const ContextPtr& ctx, const std::vector<BlockedFile>& files)> show;
  std::function<void(size_t n)> placed;  // files[n] is in place: checked off
  std::function<void()> hide;            // the wait is over, however it ended
};

inline constexpr const char* kGuidedDownloadCancelled = "Скачивание файлов в браузере отменено";

// How often the folders are looked at while the player downloads.
inline constexpr std::chrono::milliseconds kGuidedLookEvery{1000};

// Shows the files and waits until each one is in place, each recorded in
// placed under its key as soon as it is; the player's cancel is the error
// kGuidedDownloadCancelled, the end of ctx its own error. A found file is
// copied through the usual partial file and verified again there; one found
// in the game folder under another name is then removed, since the game
// would load it twice.
Status waitForBlockedFiles(const ContextPtr& ctx, const GuidedDownload& guide,
                           const std::string& gameDir, const std::vector<BlockedFile>& files,
                           std::map<std::string, stateFile>& placed);

}  // namespace tv
