// The launcher's controller: a small App that wires its parts together (the
// update cycle, the game start, the site poller, the pack's synchronisation
// and the screens it may ask for) and hands each button to its action.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/app_screen.h"
#include "app/controller_state.h"
#include "app/game_start.h"
#include "app/guided_download_screen.h"
#include "app/optional_mods_choice.h"
#include "app/pack_sync.h"
#include "app/site_poll.h"
#include "app/update_cycle.h"
#include "base/context.h"
#include "base/error.h"
#include "base/progress.h"
#include "net/kept_documents.h"
#include "net/records.h"
#include "net/signature.h"
#include "ui/ui_state.h"
#include "ui/window.h"

namespace tv {

// How many lines of the log the details window shows under the error.
inline constexpr size_t kDetailsLogLines = 40;

class App {
 public:
  App(AppConfig config, UIState& st);
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  void attachWindow(Window* gui) { screen_.attachWindow(gui); }  // before any background task
  // Starts loading the sync state and looking at the game folder's files
  // for the first synchronisation, while the window is being made; before
  // any background task starts.
  void lookAhead() { sync_.lookAhead(); }

  // Runs the change under the state's lock, then asks the window to repaint.
  void set(const std::function<void(UIData&)>& change) { screen_.set(change); }
  // set() with the report turned into the status line, detail line and bar.
  void progress(const Progress& p) { screen_.progress(p); }

  // One cycle on the calling task.
  void update(CycleKind kind = CycleKind::Update) { cycle_.update(kind); }

  // In a copy started by a self-update: says so in place of the phase for
  // a while, then clears it. On a task of its own.
  void noticeUpdated();
  // The window is gone and the process ends: the log says what it broke off.
  void windowClosed();
  // The error on the screen with the log's last lines, as the details
  // window shows them.
  std::string detailsText();

  // Until the controller's context ends: never, in the launcher.
  void siteLoop() { poller_.siteLoop(); }
  void sitePass(bool firstPass) { poller_.sitePass(firstPass); }

  // Each button's action, on the click's task.
  void onClick(const std::string& id);
  void play() { game_.play(); }  // the game start, on the calling task
  std::string serverAddr() { return game_.serverAddr(); }

  // For observers and tests: the flags under their lock.
  bool busy() { return state_.busy(); }
  bool ready() { return state_.ready(); }
  std::shared_ptr<const ServerInfo> info() { return state_.info(); }

 private:
  void showDetails();
  void openLog();
  void openAccountWindow();
  void openDiscord();
  void open(const std::string& target);

  const AppConfig config_;
  AppScreen screen_;
  const ContextPtr ctx_;  // the configured context; in the launcher it never ends
  // The parsed signing keys; an error fails every check that needs them.
  const Result<std::vector<SigningKey>> keys_;
  // The site's records as last read (its own lock), shared by the poller
  // and the self-update.
  const std::unique_ptr<KeptDocuments> keptRecords_;
  ControllerState state_;

  // The parts, each built on those above it. Lock order where two meet:
  // AppScreen's progress lock before the UI state's; the controller's state,
  // the choice's and the guided download's locks never held with another.
  SitePoller poller_;
  GuidedDownloadScreen guide_;
  OptionalModsChoice choice_;
  PackSync sync_;
  GameStart game_;
  UpdateCycle cycle_;
};

}  // namespace tv
