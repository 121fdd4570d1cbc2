// The choice of optional mods: the hand-over between the synchronisation
// that asks and the window where the player answers, and the link that
// opens the choice screen again with the kept choices.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "app/app_config.h"
#include "app/app_screen.h"
#include "app/controller_state.h"
#include "base/context.h"
#include "base/error.h"
#include "pack/optional_mods.h"

namespace tv {

class OptionalModsChoice {
 public:
  // changed runs a synchronisation that applies choices the link changed.
  OptionalModsChoice(const AppConfig& config, ControllerState& state, AppScreen& screen,
                     std::function<void()> changed)
      : config_(config), state_(state), screen_(screen), changed_(std::move(changed)) {}

  // On the synchronisation's task: shows the screen with the mods given and
  // waits until the player continues; the context's end is the error.
  Result<OptionalChoices> askOptionalMods(const ContextPtr& ctx, const OptionalChoices& ask);
  // The screen's clicks: the link that opens it with the kept choices, a
  // box, a page link, «Продолжить».
  void onClick(const std::string& id);
  // Offers «Моды по выбору» when the kept choices name any mod.
  void showOptionalModsLink();
  std::string choicesFile() const;

 private:
  void openOptionalMods();
  void continueOptionalMods();

  const AppConfig& config_;
  ControllerState& state_;
  AppScreen& screen_;
  const std::function<void()> changed_;

  // Who shows the screen: nobody, a synchronisation waiting in
  // askOptionalMods, or the link (which holds busy meanwhile). Guards
  // choiceOwner_ and choiceAnswered_; never held with the controller's
  // state or the UI state's lock.
  enum class ChoiceOwner { Nobody, Sync, Link };
  std::mutex choiceMu_;
  std::condition_variable choiceDone_;
  ChoiceOwner choiceOwner_ = ChoiceOwner::Nobody;
  bool choiceAnswered_ = false;
};

}  // namespace tv
