/*
 * Words the log's lines for pack checks, download retries, download totals and changed screen
 * texts. The functions only build and return strings from what they are given; writing them to the
 * log is left to the caller.
 */
#include "app/log_lines.h"

#include <algorithm>

#include "base/text.h"
#include "pack/download_job.h"

namespace tv {
namespace {

double secondsOf(std::chrono::steady_clock::duration elapsed) {
  return std::chrono::duration<double>(elapsed).count();
}

std::string decimalComma(std::string text) {
  if (size_t dot = text.find('.'); dot != std::string::npos) text[dot] = ',';
  return text;
}

}  // namespace

std::string humanSeconds(std::chrono::steady_clock::duration elapsed) {
  // A negative time counts as zero; 1340 ms gives "1,3 с".
  return decimalComma(format("%.1f с", std::max(0.0, secondsOf(elapsed))));
}

std::string packCheckLine(const PackCheck& check) {
  // Tells the operator that the site answered 304 and the kept copy stood.
  const char* notModified = check.packNotModified ? " (pack.toml не изменился, ответ 304)" : "";
  if (check.upToDate) {
    return format("сборка %s: без изменений, файлов %d%s", check.version.c_str(), check.entries,
                  notModified);
  }
  return format("сборка %s: записей в index.toml %d, скачать файлов %d%s", check.version.c_str(),
                check.entries, check.toFetch, notModified);
}

std::string retryLine(const std::string& target, int attempt, const Error& why) {
  return format("повтор скачивания %s (попытка %d из %d): %s", target.c_str(), attempt,
                kDownloadAttempts, why.message().c_str());
}

std::string downloadTotalsLine(int files, int64_t bytes,
                               std::chrono::steady_clock::duration elapsed) {
  // A run shorter than a millisecond counts as one, so the speed stays finite.
  const double seconds = std::max(secondsOf(elapsed), 0.001);
  // 3,000,000 bytes in 1.5 s give 2,000,000 per second. The printed duration uses the unraised
  // time, so a very short run still shows "0,0 с".
  const auto perSecond = static_cast<int64_t>(static_cast<double>(bytes) / seconds);
  return format("скачано файлов %d, %s за %s, в среднем %s/с", files, humanMB(bytes).c_str(),
                humanSeconds(elapsed).c_str(), humanMB(perSecond).c_str());
}

std::string shownLine(const ShownTexts& before, const ShownTexts& after) {
  std::string parts;
  auto add = [&](const std::string& was, const std::string& now) {
    // A text that was cleared or stayed the same adds nothing, so repeated updates don't fill the
    // log.
    if (now.empty() || now == was) return;
    if (!parts.empty()) parts += " / ";
    parts += now;
  };
  add(before.Error, after.Error);
  // While an error stands, a new phase is left out, but a new detail is still added.
  if (after.Error.empty()) add(before.Phase, after.Phase);
  add(before.Detail, after.Detail);
  // Empty when nothing new was shown, which AppScreen::set() takes as no line to log.
  return parts.empty() ? parts : "на экране: " + parts;
}

}  // namespace tv
