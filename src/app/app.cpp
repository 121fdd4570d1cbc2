/*
 * Builds the launcher's controller and routes each button click to the part that does the work.
 * The constructor fills the empty platform calls first, so parts that refer to the configuration
 * find them set. onClick() starts the game or an update cycle, opens folders and links through the
 * configured shell call, or passes the click to the mod choice or the guided download. Texts for
 * the player go through the screen's set(), which changes the state under its lock and asks for a
 * repaint.
 */
#include "app/app.h"

#include <utility>

#include "app/error_text.h"
#include "app/self_update.h"
#include "app/shell_open.h"
#include "base/file.h"
#include "base/log.h"
#include "base/log_file.h"
#include "base/path.h"
#include "base/process.h"
#include "base/text.h"
#include "base/version.h"
#include "build_settings.h"
#include "prism/install.h"
#include "prism/launch.h"

namespace tv {

namespace {

// Fills every platform edge that the caller left empty with the real one.
AppConfig withRealEdges(AppConfig config) {
  if (config.prismSHA256.empty()) config.prismSHA256 = settings::kPrismSHA256;
  if (!config.shellOpen) config.shellOpen = shellOpen;
  if (!config.startProcess) {
    config.startProcess = [](const std::string& exe, const std::vector<std::string>& args) {
      return startProcess(exe, args);
    };
  }
  if (!config.endProcess) config.endProcess = [] { endProcessNow(); };
  return config;
}

// A link from the site that is safe to hand to the shell: an https:// address
// with nothing in it that a URL handler's command line could split on.
bool isSafeLink(const std::string& link) {
  if (!startsWith(link, "https://")) return false;
  // Read as unsigned, a UTF-8 byte such as 0xD0 is 208 and passes; as a signed char it would be
  // negative and fail the <= 0x20 test.
  for (unsigned char c : link) {
    if (c <= 0x20 || c == 0x7f || c == '"') return false;
  }
  return true;
}

}  // namespace

// Members are initialised in the order the class declares them, whatever this list says, so
// config_ must stay declared before the parts that refer to it. The choice's callback reaches
// cycle_, which is built last, so it may run only after construction.
App::App(AppConfig config, UIState& st)
    : config_(withRealEdges(std::move(config))),
      screen_(st),
      ctx_(config_.context ? config_.context : Context::background()),
      keys_(parseSigningKeys(config_.signingKeys)),
      keptRecords_(
          std::make_unique<KeptDocuments>(joinPath(config_.paths.Root, kKeptRecordsFileName))),
      poller_(config_, ctx_, *keptRecords_, state_, screen_),
      guide_(config_, screen_),
      choice_(config_, state_, screen_, [this] { cycle_.update(); }),
      sync_(config_, ctx_, keys_, screen_, choice_, guide_),
      game_(config_, state_, screen_, sync_),
      cycle_(config_, ctx_, keys_, *keptRecords_, state_, screen_, sync_, game_) {}

void App::onClick(const std::string& id) {
  if (id == "play") {
    // Both flags come from one locked read. play() claims busy again itself, so of two clicks that
    // both pass this test only one starts the game.
    const ControllerState::Flags flags = state_.flags();
    if (flags.busy) return;
    if (flags.ready) {
      play();
    } else {
      update();
    }
  } else if (id == "account") {
    openAccountWindow();
  } else if (id == "folder") {
    (void)createDirs(config_.paths.MC);
    open(config_.paths.MC);
  } else if (id == "site") {
    open(config_.site);
  } else if (id == "discord") {
    openDiscord();
  } else if (id == "mods" || startsWith(id, "mod")) {
    // The prefix takes every id that begins with "mod"; a new button named that way needs its own
    // branch above this one.
    choice_.onClick(id);
  } else if (id == "details") {
    showDetails();
  } else if (id == "log") {
    openLog();
  } else if (id == "repair") {
    update(CycleKind::Repair);
  } else if (startsWith(id, "blocked-")) {
    guide_.onClick(id);
  }
}

void App::openAccountWindow() {
  if (!prismInstalled(config_.paths)) {
    screen_.set(
        [](UIData& s) { s.Error = "Prism ещё не установлен — дождитесь окончания установки."; });
    return;
  }
  Status opened = OpenPrism(config_.paths);
  if (!opened) {
    // The screen may show only the reason; the log keeps the whole text.
    logf("открыть Prism: %s", opened.error().message().c_str());
    const std::string line = errorShown("Не удалось открыть Prism", opened.error(), true).line;
    screen_.set([&](UIData& s) { s.Error = line; });
    return;
  }
  screen_.set([](UIData& s) {
    s.Error.clear();
    s.Phase = "В окне Prism: справа вверху «Аккаунты» → «Управление» → «Добавить Microsoft».";
  });
}

void App::openDiscord() {
  // The built-in invite stands unless the site's record has a link that passes isSafeLink(); an
  // empty one fails the prefix test. The shared pointer keeps the record alive while its link is
  // copied, even if a newer record replaces it.
  std::string link = settings::kDiscordInvite;
  if (const std::shared_ptr<const ServerInfo> info = state_.info();
      info && isSafeLink(info->Discord))
    link = info->Discord;
  open(link);
}

void App::open(const std::string& target) { config_.shellOpen(target); }

std::string App::detailsText() {
  const std::string error = screen_.read([](const UIData& d) { return d.Error; });
  const std::string logPath = joinPath(config_.paths.Root, kLogFileName);
  std::string text = error + "\n\nПоследние строки журнала (" + logPath + "):\n";
  const std::string tail = logTail(logPath, kDetailsLogLines);
  text += tail.empty() ? "журнал не прочитан\n" : tail;
  return text;
}

void App::showDetails() {
  if (Window* gui = screen_.window()) gui->showDetails(detailsText());
}

void App::openLog() { open(joinPath(config_.paths.Root, kLogFileName)); }

void App::noticeUpdated() {
  if (!config_.afterUpdate) return;
  const std::string notice = std::string("Лаунчер обновлён до ") + launcherVersion;
  // Logged here because the screen's own log line covers just the error, phase and detail texts.
  logLine(notice);
  screen_.set([&](UIData& s) { s.Notice = notice; });
  (void)ctx_->sleepFor(config_.timings.updatedNotice);
  screen_.set([](UIData& s) { s.Notice.clear(); });
}

void App::windowClosed() {
  if (!busy()) {
    logLine("окно закрыто");
    return;
  }
  // Both texts are copied under one lock, so they belong to the same moment and stay valid while
  // the line is written.
  const auto [phase, detail] =
      screen_.read([](const UIData& d) { return std::pair(d.Phase, d.Detail); });
  logf("окно закрыто во время работы: %s %s; скачанное сохранено, следующий запуск продолжит",
       phase.c_str(), detail.c_str());
}

}  // namespace tv
