// The guided download's screen, for files that the player fetches in the
// browser: its hand-over to the synchronisation and its clicks.
#pragma once

#include <mutex>
#include <string>

#include "app/app_config.h"
#include "app/app_screen.h"
#include "base/context.h"
#include "pack/guided_download.h"

namespace tv {

class GuidedDownloadScreen {
 public:
  GuidedDownloadScreen(const AppConfig& config, AppScreen& screen)
      : config_(config), screen_(screen) {}

  // What the synchronisation calls to show, check off and hide the files.
  GuidedDownload guidedDownload();
  // A file's page, a page link, «Отмена».
  void onClick(const std::string& id);

 private:
  const AppConfig& config_;
  AppScreen& screen_;
  // The wait of the screen while it is shown, which «Отмена» ends; guarded
  // by guideMu_, never held with the controller's state or the UI state's
  // lock.
  std::mutex guideMu_;
  ContextPtr guideWait_;
};

}  // namespace tv
