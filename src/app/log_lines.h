// The texts of the log lines that tell a helper what a start did: the
// pack's plan, each retried download, the totals, the Prism install and the
// texts the screen showed. Only app writes the log; these only word it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "base/error.h"
#include "pack/sync.h"
#include "ui/ui_state.h"

namespace tv {

// "3,5 с": seconds with one decimal and a decimal comma.
std::string humanSeconds(std::chrono::steady_clock::duration elapsed);

// "сборка 1.0: записей в index.toml 12, скачать файлов 3", with the size when
// one is known, or "сборка 1.0: без изменений, файлов 12" for a quick answer;
// " (pack.toml не изменился, ответ 304)" follows when the kept copy stood.
std::string packCheckLine(const PackCheck& check);

// "повтор скачивания mods/a.jar (попытка 2 из 3): <why>".
std::string retryLine(const std::string& target, int attempt, const Error& why);

// "скачано файлов 3, 1,5 МБ за 2,0 с, в среднем 0,8 МБ/с".
std::string downloadTotalsLine(int files, int64_t bytes,
                               std::chrono::steady_clock::duration elapsed);

// The screen's texts that may be too long for their boxes.
struct ShownTexts {
  std::string Error, Phase, Detail;
  static ShownTexts of(const UIData& d) { return {d.Error, d.Phase, d.Detail}; }
};

// What a change put on the screen, in full, since the screen may have to cut
// it: the new error, phase and detail texts. Empty when none of them changed
// to a text.
std::string shownLine(const ShownTexts& before, const ShownTexts& after);

}  // namespace tv
