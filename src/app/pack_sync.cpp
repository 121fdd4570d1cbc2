#include "app/pack_sync.h"

#include <chrono>
#include <string>

#include "app/log_lines.h"
#include "base/log.h"
#include "base/path.h"
#include "pack/pack_signature.h"

namespace tv {

void PackSync::lookAhead() { early_ = std::make_shared<LookAhead>(config_.paths.MC); }

Result<SyncOptions> PackSync::syncOptions() {
  SyncOptions options;
  options.trust.keys = TRY_WRAP(keys_, "ключ подписи в сборке повреждён");
  options.trust.signedFile = joinPath(config_.paths.Root, kPackSignedFileName);
  options.early = early_;
  options.choicesFile = choice_.choicesFile();
  // A start that plays at once, or one without a window, never stops to ask:
  // new optional mods take their defaults until a start that can.
  if (screen_.window() && !config_.autoplay) {
    options.askChoices = [this](const ContextPtr& ctx, const OptionalChoices& ask) {
      return choice_.askOptionalMods(ctx, ask);
    };
  }
  options.curseforge = config_.curseforge;
  // The same rule: a start that cannot show the screen keeps such a file's error.
  if (screen_.window() && !config_.autoplay) options.guidedDownload = guide_.guidedDownload();
  return options;
}

Result<PackResult> PackSync::syncLogged(CycleKind kind) {
  using Clock = std::chrono::steady_clock;
  // Set by onChecked on this task, before the download tasks start.
  Clock::time_point downloadsBegan = Clock::now();
  SyncOptions options = TRY(syncOptions());
  options.retryStep = config_.timings.retryStep;
  options.verifyAll = kind == CycleKind::Repair;
  options.onChecked = [&](const PackCheck& check) {
    logLine(packCheckLine(check));
    downloadsBegan = Clock::now();
  };
  options.onRetry = [](const std::string& target, int attempt, const Error& why) {
    logLine(retryLine(target, attempt, why));
  };
  Result<PackResult> pack = SyncPack(
      ctx_, config_.packURL, config_.paths.MC, [this](const Progress& p) { screen_.progress(p); },
      options);
  choice_.showOptionalModsLink();
  if (pack && pack->Downloaded > 0) {
    logLine(
        downloadTotalsLine(pack->Downloaded, pack->BytesDownloaded, Clock::now() - downloadsBegan));
  }
  return pack;
}

}  // namespace tv
