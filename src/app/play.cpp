// The buttons, the server address and the game start with its hand-over
// from the launcher to the game.
#include <thread>

#include "app/app.h"
#include "app/error_text.h"
#include "base/command_line.h"
#include "base/file.h"
#include "base/log.h"
#include "base/text.h"
#include "build_settings.h"
#include "pack/sync.h"
#include "prism/install.h"
#include "prism/instance.h"
#include "prism/launch.h"

namespace tv {

namespace {

// A link from the site that is safe to hand to the shell: an https:// address
// with nothing in it that a URL handler's command line could split on.
bool isSafeLink(const std::string& link) {
  if (!startsWith(link, "https://")) return false;
  // The unsigned type matters: with a signed char, UTF-8 bytes from 0x80 up would be negative,
  // pass the c <= 0x20 test and get the link refused. As written they are let through, while a
  // space (0x20) or a tab (0x09) refuses it.
  for (unsigned char c : link) {
    if (c <= 0x20 || c == 0x7f || c == '"') return false;
  }
  return true;
}

// Clears busy on every way out of the scope it guards.
class BusyGuard {
 public:
  // Does not call beginWork itself. Make one only after beginWork returned true, or its end clears
  // the busy mark that another task holds.
  explicit BusyGuard(ControllerState& state) : state_(state) {}
  // A copy would call endWork a second time, perhaps after other work had begun.
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
  ~BusyGuard() { state_.endWork(); }

 private:
  ControllerState& state_;
};

}  // namespace

void App::onClick(const std::string& id) {
  if (id == "play") {
    const ControllerState::Flags flags = state_.flags();
    // The flags are a snapshot, so work may still begin after this test; play() asks again through
    // beginWork.
    if (flags.busy) return;
    // With ready unset, the same button runs the update cycle instead of the game start.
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
    // The prefix also takes in "mods-continue", "mods-prev" and "mods-next".
    onOptionalModsClick(id);
  } else if (id == "details") {
    showDetails();
  } else if (id == "log") {
    openLog();
  } else if (id == "repair") {
    update(CycleKind::Repair);
  } else if (startsWith(id, "blocked-")) {
    onGuidedDownloadClick(id);
  }
}

void App::openAccountWindow() {
  // This path does not take busy, so it answers even while a synchronisation runs.
  if (!prismInstalled(config_.paths)) {
    set([](UIData& s) { s.Error = "Prism ещё не установлен — дождитесь окончания установки."; });
    return;
  }
  Status opened = OpenPrism(config_.paths);
  if (!opened) {
    // The screen may show only the reason; the log keeps the whole text.
    logf("открыть Prism: %s", opened.error().message().c_str());
    const std::string line = errorShown("Не удалось открыть Prism", opened.error(), true).line;
    set([&](UIData& s) { s.Error = line; });
    return;
  }
  set([](UIData& s) {
    s.Error.clear();
    s.Phase = "В окне Prism: справа вверху «Аккаунты» → «Управление» → «Добавить Microsoft».";
  });
}

void App::openDiscord() {
  // The built-in invite stands until the site's info has arrived, and also when its link is empty
  // or fails isSafeLink.
  std::string link = settings::kDiscordInvite;
  if (const std::shared_ptr<const ServerInfo> info = state_.info();
      info && isSafeLink(info->Discord))
    link = info->Discord;
  open(link);
}

void App::open(const std::string& target) { config_.shellOpen(target); }

// The --server option wins, then the site's info, then the built-in address; an empty value counts
// as not given.
std::string App::serverAddr() {
  if (!config_.serverOverride.empty()) return config_.serverOverride;
  if (const std::shared_ptr<const ServerInfo> info = state_.info(); info && !info->Address.empty())
    return info->Address;
  return settings::kDefaultServer;
}

void App::play() {
  if (!state_.beginWork()) return;
  // Declared after the test above, so a refused click leaves the other task's busy alone. It holds
  // busy through both sleeps below, up to the return.
  BusyGuard clearBusy(state_);

  set([](UIData& s) {
    s.PlayEnabled = false;
    s.Error.clear();
  });

  // Best effort: the game starts with whatever the game folder holds.
  Result<PackResult> pack = syncLogged();
  if (!pack) {
    // A failed synchronisation goes to the log alone. The instance is left as it is, since the
    // versions it needs come from the pack.
    logf("повторная сверка: %s", pack.error().message().c_str());
  } else {
    (void)EnsureInstance(config_.paths, pack->Versions);
    const std::string version = pack->Version;
    set([&](UIData& s) {
      s.PackVersion = version;
      s.PackVersions = pack->Versions;
    });
  }

  // Read after the synchronisation, so info that arrived meanwhile still counts.
  const std::string address = serverAddr();
  logf("запуск игры, сервер %s", address.c_str());
  logf("запуск Prism: %s",
       windowsCommandLine(config_.paths.prismExe(), launchArguments(address)).c_str());
  Status launched = LaunchGame(config_.paths, address);
  if (!launched) {
    logf("запуск Prism не удался: %s", launched.error().message().c_str());
    const std::string line = errorShown("Не удалось запустить Prism", launched.error(), true).line;
    set([&](UIData& s) {
      s.Error = line;
      s.PlayEnabled = true;
      s.Fraction = 2;
    });
    return;
  }

  // Looked up once, so the text and the window's fate agree: a player who signs in during the
  // sleep below still keeps the window.
  const bool account = HasPrismAccount(config_.paths);
  set([&](UIData& s) {
    s.Fraction = 2;
    s.Phase = "Игра запускается… Первый запуск долгий: Prism скачивает Minecraft и Java.";
    s.Detail = account ? "Подключение к " + address
                       : "Войдите в аккаунт Microsoft в окне Prism — это нужно один раз.";
  });

  std::this_thread::sleep_for(config_.timings.minimizeAfter);
  if (!account) {
    set([](UIData& s) { s.PlayEnabled = true; });
    return;
  }
  // Null in a start without a window; both steps are then skipped. Play stays disabled on this
  // path, as the window is about to close.
  Window* gui = screen_.window();
  if (gui) gui->minimize();
  std::this_thread::sleep_for(config_.timings.closeAfter);
  if (gui) gui->close();
}

}  // namespace tv
