/*
 * Takes a click on play through to the running game: claims the busy flag, synchronises the pack
 * once more, starts Prism with the server's address, then minimises and closes the window after
 * two waits. A failed synchronisation is only logged, while a failed start shows an error and
 * gives the button back. It all runs on the calling task, which sleeps through the waits.
 */
#include "app/game_start.h"

#include <thread>

#include "app/error_text.h"
#include "base/command_line.h"
#include "base/log.h"
#include "build_settings.h"
#include "pack/sync.h"
#include "prism/instance.h"
#include "prism/launch.h"

namespace tv {

namespace {

// Clears busy on every way out of the scope it guards.
class BusyGuard {
 public:
  explicit BusyGuard(ControllerState& state) : state_(state) {}
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
  ~BusyGuard() { state_.endWork(); }

 private:
  ControllerState& state_;
};

}  // namespace

std::string GameStart::serverAddr() {
  if (!config_.serverOverride.empty()) return config_.serverOverride;
  if (const std::shared_ptr<const ServerInfo> info = state_.info(); info && !info->Address.empty())
    return info->Address;
  return settings::kDefaultServer;
}

void GameStart::play() {
  if (!state_.beginWork()) return;
  // Made only after beginWork() succeeds; any earlier, the refused call would clear the busy flag
  // of the operation already running.
  BusyGuard clearBusy(state_);

  screen_.set([](UIData& s) {
    s.PlayEnabled = false;
    s.Error.clear();
  });

  // Best effort: the game starts with whatever the game folder holds.
  Result<PackResult> pack = sync_.syncLogged();
  if (!pack) {
    logf("повторная сверка: %s", pack.error().message().c_str());
  } else {
    (void)EnsureInstance(config_.paths, pack->Versions);
    const std::string version = pack->Version;
    screen_.set([&](UIData& s) {
      s.PackVersion = version;
      s.PackVersions = pack->Versions;
    });
  }

  // Read once, after the synchronisation, so the log, the launch and the screen all name the same
  // server even if the site's record changes meanwhile.
  const std::string address = serverAddr();
  logf("запуск игры, сервер %s", address.c_str());
  logf("запуск Prism: %s",
       windowsCommandLine(config_.paths.prismExe(), launchArguments(address)).c_str());
  Status launched = LaunchGame(config_.paths, address);
  if (!launched) {
    logf("запуск Prism не удался: %s", launched.error().message().c_str());
    const std::string line = errorShown("Не удалось запустить Prism", launched.error(), true).line;
    screen_.set([&](UIData& s) {
      s.Error = line;
      s.PlayEnabled = true;
      s.Fraction = 2;
    });
    return;
  }

  const bool account = HasPrismAccount(config_.paths);
  screen_.set([&](UIData& s) {
    s.Fraction = 2;
    s.Phase = "Игра запускается… Первый запуск долгий: Prism скачивает Minecraft и Java.";
    s.Detail = account ? "Подключение к " + address
                       : "Войдите в аккаунт Microsoft в окне Prism — это нужно один раз.";
  });

  std::this_thread::sleep_for(config_.timings.minimizeAfter);
  // Without an account the window stays open and the button works again, so the player can sign in
  // and press it once more.
  if (!account) {
    screen_.set([](UIData& s) { s.PlayEnabled = true; });
    return;
  }
  Window* gui = screen_.window();
  if (gui) gui->minimize();
  // busy stays set during both waits: with the default timings the window closes about 4 + 20 = 24
  // seconds after the launch.
  std::this_thread::sleep_for(config_.timings.closeAfter);
  if (gui) gui->close();
}

}  // namespace tv
