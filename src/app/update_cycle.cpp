#include "app/update_cycle.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "app/error_text.h"
#include "app/log_lines.h"
#include "app/options.h"
#include "app/self_update.h"
#include "base/file.h"
#include "base/log.h"
#include "base/path.h"
#include "base/text.h"
#include "base/version.h"
#include "pack/state.h"
#include "pack/sync.h"
#include "prism/install.h"
#include "prism/instance.h"
#include "prism/launch.h"

namespace tv {

namespace {

std::string_view withoutDashes(std::string_view text) {
  while (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return text;
}

}  // namespace

std::vector<std::string> withoutFlag(const std::vector<std::string>& args,
                                     const std::string& option) {
  const std::string_view name = withoutDashes(option);
  std::vector<std::string> kept;
  for (const std::string& arg : args) {
    if (withoutDashes(arg) != name) kept.push_back(arg);
  }
  return kept;
}

std::vector<std::string> restartArguments(const std::vector<std::string>& args) {
  const size_t end = parseOptions(args, OptionDefaults{}, "").optionsEnd;
  std::vector<std::string> restart =
      withoutFlag({args.begin(), args.begin() + static_cast<std::ptrdiff_t>(end)}, "-after-update");
  restart.push_back("--after-update");
  restart.insert(restart.end(), args.begin() + static_cast<std::ptrdiff_t>(end), args.end());
  return restart;
}

bool hasState(const Paths& paths) { return pathExists(joinPath(paths.MC, kStateFileName)); }

// A pack that a cycle once installed whole: the state file, and the instance
// that only a complete cycle writes. A first start whose downloads failed
// leaves a state file too (so the next run keeps what landed), but nothing
// that could be played.
bool hasPlayablePack(const Paths& paths) {
  return hasState(paths) && pathExists(joinPath(paths.Instance, "mmc-pack.json"));
}

void UpdateCycle::update(CycleKind kind) {
  if (!state_.beginCycle()) return;
  screen_.set([](UIData& s) {
    s.PlayEnabled = false;
    s.PlayLabel = "Играть";
    s.Error.clear();
  });

  bool restarted = false;
  Status result = runCycle(restarted, kind);
  // The process has been handed to the new executable: nothing else runs.
  if (restarted) return;

  if (!result) {
    const std::string& message = result.error().message();
    logf("ошибка: %s", message.c_str());
    const bool fallback = prismInstalled(config_.paths) && hasPlayablePack(config_.paths);
    // The flags take their final values before the button is enabled, so a
    // click on it at once finds them.
    state_.endCycle(fallback);
    if (fallback) showInstalledPack();
    // The screen says what failed and the plain reason; the log above has
    // the whole text. The outcome of a fallback already names the step.
    const ErrorShown shown = fallback
                                 ? errorShown("Не удалось обновить сборку", result.error(), false)
                                 : errorShown("Ошибка", result.error(), true);
    screen_.set([&](UIData& s) {
      s.Fraction = 2;
      s.Detail = shown.hint;
      s.PlayEnabled = true;
      s.Error = shown.line;
      if (fallback) {
        // The button reads «Играть» here, and a press on it tries the update
        // once more before the game starts (play resynchronises first).
        s.Detail = shown.hint.empty()
                       ? "Можно играть на прежней версии: «Играть» сначала попробует снова."
                       : shown.hint + " «Играть» попробует снова или запустит прежнюю.";
        s.PlayLabel = "Играть";
      } else {
        s.PlayLabel = "Повторить";
      }
    });
    return;
  }

  state_.endCycle(true);
  if (autoplay_.exchange(false)) game_.play();
}

bool UpdateCycle::selfUpdateAndRestart() {
  if (!keys_) {
    logf("самообновление: %s",
         keys_.error().wrap("ключ подписи в сборке повреждён").message().c_str());
    return false;
  }
  Result<std::string> replaced = selfUpdateAt(
      ctx_, config_.site, config_.executable, *keys_,
      [this](const Progress& p) { screen_.progress(p); }, &kept_);
  if (!replaced) {
    logf("самообновление: %s", replaced.error().message().c_str());
    return false;
  }
  if (replaced->empty()) {
    logf("самообновление: новее %s на сайте нет", launcherVersion);
    return false;
  }

  logLine("лаунчер обновлён, перезапуск");
  const std::vector<std::string> args = restartArguments(config_.args);
  // A restart that cannot start carries on with the running copy, silently.
  if (!config_.startProcess(*replaced, args)) return false;
  config_.endProcess();
  return true;
}

void UpdateCycle::showInstalledPack() {
  const packState installed = loadState(joinPath(config_.paths.MC, kStateFileName));
  screen_.set([&](UIData& s) {
    if (!installed.PackVersion.empty()) s.PackVersion = installed.PackVersion;
    if (installed.Versions) s.PackVersions = *installed.Versions;
  });
}

Status UpdateCycle::runCycle(bool& restarted, CycleKind kind) {
  restarted = false;
  if (kind == CycleKind::Repair) {
    // The launcher was brought up to date at start; the check is about files.
    logLine("проверка файлов: каждый файл сверяется по хешу");
  } else if (!config_.selfUpd) {
    logLine("самообновление выключено (--no-self-update)");
  } else if (config_.afterUpdate) {
    // A copy that a self-update started never updates itself in the same
    // start: a site that keeps offering a build cannot make it loop.
    logLine("самообновление: эта копия запущена обновлением, проверка пропущена");
  } else if (selfUpdateAndRestart()) {
    restarted = true;
    return {};
  }

  TRY(ensurePrismLogged());
  const PackResult pack = TRY(sync_.syncLogged(kind));
  TRY(EnsureInstance(config_.paths, pack.Versions));

  logf("сборка %s: скачано %d, удалено %d, актуальна=%s", pack.Version.c_str(), pack.Downloaded,
       pack.Removed, pack.UpToDate ? "true" : "false");
  const Paths& paths = config_.paths;
  screen_.set([&](UIData& s) {
    s.PackVersion = pack.Version;
    s.PackVersions = pack.Versions;
    s.Fraction = 2;
    s.Error.clear();
    if (kind == CycleKind::Repair) {
      s.Phase = format("Проверено %d файлов, исправлено %d", pack.Checked, pack.Downloaded);
      s.Detail.clear();
    } else if (pack.UpToDate) {
      s.Phase = "Сборка актуальна. Можно играть!";
      s.Detail.clear();
    } else {
      s.Phase = "Сборка обновлена. Можно играть!";
      s.Detail = format("Скачано файлов: %d, удалено: %d", pack.Downloaded, pack.Removed);
    }
    if (!HasPrismAccount(paths))
      s.Detail = "Первый раз: после «Играть» войдите в аккаунт Microsoft в окне Prism.";
    s.PlayEnabled = true;
    s.PlayLabel = "Играть";
  });
  if (Window* gui = screen_.window()) gui->announceReady();
  return {};
}

Status UpdateCycle::ensurePrismLogged() {
  const auto began = std::chrono::steady_clock::now();
  if (prismInstalled(config_.paths)) {
    logf("Prism %s уже установлен", kPrismVersion);
    return {};
  }
  logf("Prism %s не установлен, ставлю из %s", kPrismVersion, config_.prismSrc.c_str());
  // The install reports on this task only, so a plain counter will do.
  int64_t received = 0;
  const ProgressFn counting = [&](const Progress& p) {
    received = std::max(received, p.BytesDone);
    screen_.progress(p);
  };
  Status installed =
      EnsurePrism(ctx_, {config_.prismSrc, config_.prismSHA256}, counting, config_.paths);
  if (installed) {
    logf("Prism %s установлен: скачано %s за %s", kPrismVersion, humanMB(received).c_str(),
         humanSeconds(std::chrono::steady_clock::now() - began).c_str());
  }
  return installed;
}

}  // namespace tv
