// The update cycle: self-update, Prism, the pack and the instance, and what
// the screen says afterwards; run at start and whenever play finds the
// launcher not ready.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/app_screen.h"
#include "app/controller_state.h"
#include "app/game_start.h"
#include "app/pack_sync.h"
#include "base/context.h"
#include "base/error.h"
#include "base/paths.h"
#include "net/kept_documents.h"
#include "net/signature.h"

namespace tv {

// The arguments without every form of the option: leading "-" are ignored
// on both sides, so "-after-update" also drops "--after-update". A form with
// a value ("--after-update=true") is kept.
std::vector<std::string> withoutFlag(const std::vector<std::string>& args,
                                     const std::string& option);

// The arguments for the copy that a self-update starts: "--after-update"
// goes where the option parser still reads it, before a closing "--", and
// earlier forms of it go.
std::vector<std::string> restartArguments(const std::vector<std::string>& args);

// The sync state file exists in the game folder.
bool hasState(const Paths& paths);

class UpdateCycle {
 public:
  // game starts the game after the first successful cycle with autoplay.
  UpdateCycle(const AppConfig& config, ContextPtr ctx, const Result<std::vector<SigningKey>>& keys,
              KeptDocuments& kept, ControllerState& state, AppScreen& screen, PackSync& sync,
              GameStart& game)
      : config_(config),
        ctx_(std::move(ctx)),
        keys_(keys),
        kept_(kept),
        state_(state),
        screen_(screen),
        sync_(sync),
        game_(game),
        autoplay_(config.autoplay) {}

  // One cycle on the calling task; nothing when another long operation runs.
  void update(CycleKind kind = CycleKind::Update);

 private:
  // Applies a self-update; true when the process is to end (a restart began).
  bool selfUpdateAndRestart();
  // One cycle's steps; restarted tells that the process was handed over.
  Status runCycle(bool& restarted, CycleKind kind);
  // After a failure: the header and footer name the pack installed before.
  void showInstalledPack();
  Status ensurePrismLogged();

  const AppConfig& config_;
  const ContextPtr ctx_;
  const Result<std::vector<SigningKey>>& keys_;
  // The site's records as last read, shared with the site poller.
  KeptDocuments& kept_;
  ControllerState& state_;
  AppScreen& screen_;
  PackSync& sync_;
  GameStart& game_;
  // Press play once, after the first successful cycle; cycles run on
  // different tasks, one at a time.
  std::atomic<bool> autoplay_;
};

}  // namespace tv
