/*
 * Keeps the busy and ready flags and the site's record under one mutex. Testing and setting busy
 * in one locked step lets a single long operation in at a time; a caller that got true must end
 * its work, and one that got false must not.
 */
#include "app/controller_state.h"

#include <utility>

namespace tv {

bool ControllerState::beginWork() {
  std::lock_guard lock(mu_);
  if (busy_) return false;
  busy_ = true;
  return true;
}

bool ControllerState::beginCycle() {
  std::lock_guard lock(mu_);
  if (busy_) return false;
  busy_ = true;
  ready_ = false;
  return true;
}

void ControllerState::endWork() {
  std::lock_guard lock(mu_);
  // ready_ keeps its value: a game start doesn't change whether the pack is playable.
  busy_ = false;
}

void ControllerState::endCycle(bool playable) {
  std::lock_guard lock(mu_);
  busy_ = false;
  ready_ = playable;
}

ControllerState::Flags ControllerState::flags() {
  std::lock_guard lock(mu_);
  return {busy_, ready_};
}

bool ControllerState::busy() {
  std::lock_guard lock(mu_);
  return busy_;
}

bool ControllerState::ready() {
  std::lock_guard lock(mu_);
  return ready_;
}

std::shared_ptr<const ServerInfo> ControllerState::info() {
  std::lock_guard lock(mu_);
  return info_;
}

void ControllerState::keepInfo(std::shared_ptr<const ServerInfo> info) {
  std::lock_guard lock(mu_);
  info_ = std::move(info);
}

}  // namespace tv
