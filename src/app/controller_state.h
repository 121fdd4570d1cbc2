// What the controller's parts share: whether a long operation (an update
// cycle, a game start, the choice screen opened by its link) is running,
// whether the game can be played, and the site's information record.
#pragma once

#include <memory>
#include <mutex>

#include "net/records.h"

namespace tv {

class ControllerState {
 public:
  // busy and ready read together, as the play button decides on both.
  struct Flags {
    bool busy = false;
    bool ready = false;
  };

  // Sets busy unless it is set already; false then, and nothing changes.
  // An update cycle also clears ready, which it sets again when it ends.
  bool beginWork();
  bool beginCycle();
  // Clears busy; the cycle's end also sets ready.
  void endWork();
  void endCycle(bool playable);

  Flags flags();
  bool busy();
  bool ready();
  std::shared_ptr<const ServerInfo> info();
  void keepInfo(std::shared_ptr<const ServerInfo> info);

 private:
  // Guards busy_, ready_ and info_. Never held together with the UI state's
  // lock: release it before calling set().
  std::mutex mu_;
  bool busy_ = false;
  bool ready_ = false;
  std::shared_ptr<const ServerInfo> info_;
};

}  // namespace tv
