// The game start: one more synchronisation, the instance, Prism's start
// straight into the server, and the launcher's hand-over to the game.
#pragma once

#include <string>

#include "app/app_config.h"
#include "app/app_screen.h"
#include "app/controller_state.h"
#include "app/pack_sync.h"

namespace tv {

class GameStart {
 public:
  GameStart(const AppConfig& config, ControllerState& state, AppScreen& screen, PackSync& sync)
      : config_(config), state_(state), screen_(screen), sync_(sync) {}

  // On the calling task, to its end; nothing when another long operation
  // runs. With an account the window is minimised and then closed.
  void play();
  // The server option, else the site's address, else the built-in one.
  std::string serverAddr();

 private:
  const AppConfig& config_;
  ControllerState& state_;
  AppScreen& screen_;
  PackSync& sync_;
};

}  // namespace tv
