#include "app/app.h"

#include <utility>

#include "app/log_lines.h"
#include "app/progress_view.h"
#include "app/self_update.h"
#include "app/shell_open.h"
#include "base/log.h"
#include "base/path.h"
#include "base/process.h"
#include "build_settings.h"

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

}  // namespace

App::App(AppConfig config, UIState& st)
    : config_(withRealEdges(std::move(config))),
      st_(st),
      screen_(st),
      ctx_(config_.context ? config_.context : Context::background()),
      keys_(parseSigningKeys(config_.signingKeys)),
      keptRecords_(
          std::make_unique<KeptDocuments>(joinPath(config_.paths.Root, kKeptRecordsFileName))),
      poller_(config_, ctx_, *keptRecords_, state_, screen_),
      autoplay_(config_.autoplay) {}

Result<SyncOptions> App::syncOptions() {
  SyncOptions options;
  options.trust.keys = TRY_WRAP(keys_, "ключ подписи в сборке повреждён");
  options.trust.signedFile = joinPath(config_.paths.Root, kPackSignedFileName);
  options.early = early_;
  options.choicesFile = choicesFile();
  // A start that plays at once, or one without a window, never stops to ask:
  // new optional mods take their defaults until a start that can.
  if (screen_.window() && !config_.autoplay) {
    options.askChoices = [this](const ContextPtr& ctx, const OptionalChoices& ask) {
      return askOptionalMods(ctx, ask);
    };
  }
  options.curseforge = config_.curseforge;
  // The same rule: a start that cannot show the screen keeps such a file's error.
  if (screen_.window() && !config_.autoplay) options.guidedDownload = guidedDownload();
  return options;
}

void App::lookAhead() { early_ = std::make_shared<EarlyQuickTest>(config_.paths.MC); }

}  // namespace tv
