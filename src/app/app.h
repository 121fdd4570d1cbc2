// The launcher's controller: the update cycle, the button actions and the
// game start, the site poller, and the shared state they all change.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/app_screen.h"
#include "app/controller_state.h"
#include "app/site_poll.h"
#include "base/context.h"
#include "base/error.h"
#include "base/paths.h"
#include "base/progress.h"
#include "net/records.h"
#include "net/signature.h"
#include "pack/optional_mods.h"
#include "pack/retry.h"
#include "pack/sync.h"
#include "ui/ui_state.h"
#include "ui/window.h"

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

// What an update cycle does with the pack: brings it up to date, trusting
// the state's record of files unchanged since; or checks every file by its
// digest and fetches those that differ.
enum class CycleKind { Update, Repair };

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
  void lookAhead();

  // Runs the change under the state's lock, then asks the window to repaint.
  // The error, phase and detail texts it puts on the screen go to the log in
  // full, since the screen may have to cut them.
  void set(const std::function<void(UIData&)>& change) { screen_.set(change); }
  // set() with the report turned into the status line, detail line and bar.
  void progress(const Progress& p) { screen_.progress(p); }

  void update(CycleKind kind = CycleKind::Update);  // one cycle on the calling task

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

  void onClick(const std::string& id);
  // The choice screen of optional mods (app/optional_choice.cpp). On the
  // synchronisation's task: shows the screen with the mods given and waits
  // until the player continues; the context's end is the error.
  Result<OptionalChoices> askOptionalMods(const ContextPtr& ctx, const OptionalChoices& ask);
  // The guided download's screen (app/guided_download.cpp), for files that
  // the player fetches in the browser; its hand-over to the synchronisation.
  GuidedDownload guidedDownload();
  void play();  // the game start, on the calling task
  std::string serverAddr();

  // For observers and tests: the flags under their lock.
  bool busy() { return state_.busy(); }
  bool ready() { return state_.ready(); }
  std::shared_ptr<const ServerInfo> info() { return state_.info(); }

 private:
  // SyncPack with its plan, retries and totals written to the log.
  Result<PackResult> syncLogged(CycleKind kind = CycleKind::Update);
  void showDetails();
  void openLog();
  Status ensurePrismLogged();
  void openAccountWindow();
  void openDiscord();
  void open(const std::string& target);
  // Applies a self-update; true when the process is to end (a restart began).
  bool selfUpdateAndRestart();
  // The choice screen's clicks: the link that opens it with the kept
  // choices, a box, a page link, «Продолжить».
  void onOptionalModsClick(const std::string& id);
  void openOptionalMods();
  void continueOptionalMods();
  // The guided download's clicks: a file's page, a page link, «Отмена».
  void onGuidedDownloadClick(const std::string& id);
  // Offers «Моды по выбору» when the kept choices name any mod.
  void showOptionalModsLink();
  std::string choicesFile() const;
  // One update cycle's steps; restarted tells that the process was handed over.
  Status runCycle(bool& restarted, CycleKind kind);
  // After a failure: the header and footer name the pack installed before.
  void showInstalledPack();
  // The synchronisation's settings with the pack's keys and the data
  // folder's record of the last signed pack.
  Result<SyncOptions> syncOptions();

  const AppConfig config_;
  UIState& st_;
  AppScreen screen_;
  const ContextPtr ctx_;   // the configured context; in the launcher it never ends
  // The parsed signing keys; an error fails every check that needs them.
  const Result<std::vector<SigningKey>> keys_;
  // The site's records as last read (its own lock), shared by the poller
  // and the self-update.
  const std::unique_ptr<KeptDocuments> keptRecords_;

  ControllerState state_;
  SitePoller poller_;

  std::atomic<bool> autoplay_;

  // Who shows the choice screen of optional mods: nobody, a synchronisation
  // waiting in askOptionalMods, or the link (which holds busy meanwhile).
  // Guards choiceOwner_ and choiceAnswered_; never held with the
  // controller's state or the UI state's lock.
  enum class ChoiceOwner { Nobody, Sync, Link };
  std::mutex choiceMu_;
  std::condition_variable choiceDone_;
  ChoiceOwner choiceOwner_ = ChoiceOwner::Nobody;
  bool choiceAnswered_ = false;
  // The wait of the guided download's screen while it is shown, which
  // «Отмена» ends; guarded by guideMu_, never held with the controller's
  // state or the UI state's lock.
  std::mutex guideMu_;
  ContextPtr guideWait_;

  // The look that lookAhead started; the first synchronisation takes it.
  std::shared_ptr<EarlyQuickTest> early_;
};

}  // namespace tv
