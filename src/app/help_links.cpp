// The player's help at hand: an error's whole text with the log's last
// lines, the log itself, and what a self-update and a closed window leave
// on the screen and in the log.
#include "app/app.h"
#include "base/log.h"
#include "base/log_file.h"
#include "base/path.h"
#include "base/version.h"

namespace tv {

std::string App::detailsText() {
  const std::string error = st_.read([](const UIData& d) { return d.Error; });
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
  logLine(notice);
  set([&](UIData& s) { s.Notice = notice; });
  (void)ctx_->sleepFor(config_.timings.updatedNotice);
  set([](UIData& s) { s.Notice.clear(); });
}

void App::windowClosed() {
  if (!busy()) {
    logLine("окно закрыто");
    return;
  }
  const auto [phase, detail] =
      st_.read([](const UIData& d) { return std::pair(d.Phase, d.Detail); });
  logf("окно закрыто во время работы: %s %s; скачанное сохранено, следующий запуск продолжит",
       phase.c_str(), detail.c_str());
}

}  // namespace tv
