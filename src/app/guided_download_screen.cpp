// The guided download's screen: the hand-over between the synchronisation
// that waits for files the player fetches in the browser and the window.
//
// The synchronisation's task shows the rows and watches the folders under a
// context of its own; each click runs on a click task: a file's link opens
// its page, «Отмена» ends that context, which ends the wait.
#include "app/guided_download_screen.h"

#include <algorithm>

#include "base/downloads_folder.h"
#include "base/log.h"
#include "ui/guided_screen.h"

namespace tv {

GuidedDownload GuidedDownloadScreen::guidedDownload() {
  GuidedDownload guide;
  // Found when the run starts: the player may have moved the folder since.
  guide.downloadsFolder = downloadsFolder();
  guide.show = [this](const ContextPtr& ctx, const std::vector<BlockedFile>& files) {
    ContextPtr wait = Context::withCancel(ctx);
    {
      std::lock_guard lock(guideMu_);
      guideWait_ = wait;
    }
    std::vector<BlockedFileRow> rows;
    rows.reserve(files.size());
    for (const BlockedFile& file : files) rows.push_back({file.modName, file.fileName, file.page});
    logf("файлы из браузера: жду %zu, папка загрузок %s", files.size(), downloadsFolder().c_str());
    screen_.set([&](UIData& s) {
      s.BlockedFiles = std::move(rows);
      s.BlockedFilesPage = 0;
      s.GuidingDownloads = true;
    });
    return wait;
  };
  guide.placed = [this](size_t n) {
    screen_.set([n](UIData& s) {
      if (n < s.BlockedFiles.size()) s.BlockedFiles[n].Placed = true;
    });
  };
  guide.hide = [this] {
    {
      std::lock_guard lock(guideMu_);
      guideWait_.reset();
    }
    screen_.set([](UIData& s) {
      s.GuidingDownloads = false;
      s.BlockedFiles.clear();
      s.BlockedFilesPage = 0;
    });
  };
  return guide;
}

void GuidedDownloadScreen::onClick(const std::string& id) {
  if (id == "blocked-cancel") {
    std::lock_guard lock(guideMu_);
    if (guideWait_) guideWait_->cancel();
  } else if (id == "blocked-prev" || id == "blocked-next") {
    const int step = id == "blocked-next" ? 1 : -1;
    screen_.set([step](UIData& s) {
      s.BlockedFilesPage = std::clamp(s.BlockedFilesPage + step, 0, blockedPages(s) - 1);
    });
  } else if (const std::optional<size_t> n = blockedPageOf(id)) {
    std::string page;
    screen_.read([&](const UIData& s) {
      if (s.GuidingDownloads && *n < s.BlockedFiles.size()) page = s.BlockedFiles[*n].Page;
    });
    if (!page.empty()) config_.shellOpen(page);
  }
}

}  // namespace tv
