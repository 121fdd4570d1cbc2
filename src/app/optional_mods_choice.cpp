// The choice screen of optional mods: the hand-over between the
// synchronisation that asks and the window where the player answers, and
// the link that opens the screen again with the kept choices.
//
// The screen is part of the UI state: the asking task puts the rows there
// and waits; each click (a box, a page link) runs on a click task of its own
// and changes the rows through set(); «Продолжить» wakes the waiting task,
// which takes the rows as the answer and hides the screen.
#include "app/optional_mods_choice.h"

#include <algorithm>
#include <optional>

#include "base/log.h"
#include "base/path.h"
#include "ui/choice_screen.h"

namespace tv {

namespace {

std::vector<OptionalModRow> rowsOf(const OptionalChoices& choices) {
  std::vector<OptionalModRow> rows;
  rows.reserve(choices.size());
  for (const auto& [key, choice] : choices)
    rows.push_back({key, choice.Name, choice.Description, choice.On});
  return rows;
}

void showChoices(UIData& s, std::vector<OptionalModRow> rows) {
  s.OptionalMods = std::move(rows);
  s.OptionalModsPage = 0;
  s.ChoosingMods = true;
}

// The rows as the player left them, and the screen hidden.
std::vector<OptionalModRow> takeRows(UIData& s) {
  std::vector<OptionalModRow> rows = std::move(s.OptionalMods);
  s.OptionalMods.clear();
  s.OptionalModsPage = 0;
  s.ChoosingMods = false;
  return rows;
}

}  // namespace

std::string OptionalModsChoice::choicesFile() const {
  return joinPath(config_.paths.Root, kOptionalChoicesFileName);
}

void OptionalModsChoice::showOptionalModsLink() {
  const bool any = !loadOptionalChoices(choicesFile()).empty();
  screen_.set([any](UIData& s) { s.HasOptionalMods = any; });
}

Result<OptionalChoices> OptionalModsChoice::askOptionalMods(const ContextPtr& ctx,
                                                            const OptionalChoices& ask) {
  {
    std::lock_guard lock(choiceMu_);
    choiceOwner_ = ChoiceOwner::Sync;
    choiceAnswered_ = false;
  }
  logf("моды по выбору: спрашиваю о %zu", ask.size());
  screen_.set([&](UIData& s) { showChoices(s, rowsOf(ask)); });

  bool answered = false;
  {
    // The hook wakes the wait when the context ends. It takes choiceMu_, so
    // it is removed (at the end of this block) after the lock is let go.
    Context::Hook woken = ctx->onDone([this] {
      std::lock_guard lock(choiceMu_);
      choiceDone_.notify_all();
    });
    std::unique_lock lock(choiceMu_);
    choiceDone_.wait(lock, [&] { return choiceAnswered_ || ctx->done(); });
    answered = choiceAnswered_;
    choiceOwner_ = ChoiceOwner::Nobody;
    lock.unlock();
  }

  std::vector<OptionalModRow> rows;
  screen_.set([&](UIData& s) { rows = takeRows(s); });
  if (!answered) return *ctx->err();
  OptionalChoices answer = ask;
  for (const OptionalModRow& row : rows) {
    if (auto it = answer.find(row.Key); it != answer.end()) it->second.On = row.On;
  }
  return answer;
}

void OptionalModsChoice::onClick(const std::string& id) {
  if (id == "mods") {
    openOptionalMods();
  } else if (id == "mods-continue") {
    continueOptionalMods();
  } else if (id == "mods-prev" || id == "mods-next") {
    const int step = id == "mods-next" ? 1 : -1;
    screen_.set([step](UIData& s) {
      s.OptionalModsPage = std::clamp(s.OptionalModsPage + step, 0, modPages(s) - 1);
    });
  } else if (const std::optional<size_t> row = modRowOf(id)) {
    screen_.set([row](UIData& s) {
      if (s.ChoosingMods && *row < s.OptionalMods.size())
        s.OptionalMods[*row].On = !s.OptionalMods[*row].On;
    });
  }
}

void OptionalModsChoice::openOptionalMods() {
  // The screen holds busy while it is open: no synchronisation starts that
  // could ask for it too, and its choices are kept before the next one.
  if (!state_.beginWork()) return;
  const OptionalChoices kept = loadOptionalChoices(choicesFile());
  if (kept.empty()) {
    state_.endWork();
    return;
  }
  {
    std::lock_guard lock(choiceMu_);
    choiceOwner_ = ChoiceOwner::Link;
  }
  screen_.set([&](UIData& s) { showChoices(s, rowsOf(kept)); });
}

void OptionalModsChoice::continueOptionalMods() {
  ChoiceOwner owner;
  {
    std::lock_guard lock(choiceMu_);
    owner = choiceOwner_;
    if (owner == ChoiceOwner::Sync) {
      choiceAnswered_ = true;
      choiceDone_.notify_all();
    } else if (owner == ChoiceOwner::Link) {
      choiceOwner_ = ChoiceOwner::Nobody;
    }
  }
  if (owner != ChoiceOwner::Link) return;

  std::vector<OptionalModRow> rows;
  screen_.set([&](UIData& s) { rows = takeRows(s); });
  OptionalChoices kept = loadOptionalChoices(choicesFile());
  bool changed = false;
  for (const OptionalModRow& row : rows) {
    auto it = kept.find(row.Key);
    if (it == kept.end()) continue;
    changed = changed || it->second.On != row.On;
    it->second.On = row.On;
    it->second.Asked = true;
  }
  Status saved = saveOptionalChoices(choicesFile(), kept);
  state_.endWork();
  if (!saved) {
    const std::string message = saved.error().message();
    screen_.set([&](UIData& s) { s.Error = "Не удалось сохранить выбор модов: " + message; });
    return;
  }
  // The next synchronisation installs what was turned on and removes what
  // was turned off; it runs now, so the screen says when that is done.
  if (changed) changed_();
}

}  // namespace tv
