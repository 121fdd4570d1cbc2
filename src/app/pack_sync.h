// The controller's synchronisation of the pack: SyncPack with the build's
// keys, the player's choices and the guided download, its plan, retries and
// totals written to the log. The update cycle and the game start share it.
#pragma once

#include <memory>
#include <vector>

#include "app/app_config.h"
#include "app/app_screen.h"
#include "app/guided_download_screen.h"
#include "app/optional_mods_choice.h"
#include "base/context.h"
#include "base/error.h"
#include "net/signature.h"
#include "pack/sync.h"

namespace tv {

// What an update cycle does with the pack: brings it up to date, trusting
// the state's record of files unchanged since; or checks every file by its
// digest and fetches those that differ.
enum class CycleKind { Update, Repair };

class PackSync {
 public:
  PackSync(const AppConfig& config, ContextPtr ctx, const Result<std::vector<SigningKey>>& keys,
           AppScreen& screen, OptionalModsChoice& choice, GuidedDownloadScreen& guide)
      : config_(config),
        ctx_(std::move(ctx)),
        keys_(keys),
        screen_(screen),
        choice_(choice),
        guide_(guide) {}

  // Starts loading the sync state and looking at the game folder's files
  // for the first synchronisation, while the window is being made; before
  // any background task starts.
  void lookAhead();
  Result<PackResult> syncLogged(CycleKind kind = CycleKind::Update);

 private:
  // The synchronisation's settings with the pack's keys and the data
  // folder's record of the last signed pack.
  Result<SyncOptions> syncOptions();

  const AppConfig& config_;
  const ContextPtr ctx_;
  // The parsed signing keys; an error fails every check that needs them.
  const Result<std::vector<SigningKey>>& keys_;
  AppScreen& screen_;
  OptionalModsChoice& choice_;
  GuidedDownloadScreen& guide_;
  // The look that lookAhead started; the first synchronisation takes it.
  std::shared_ptr<LookAhead> early_;
};

}  // namespace tv
