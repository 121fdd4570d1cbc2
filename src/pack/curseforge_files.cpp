#include "pack/curseforge_files.h"

#include <mutex>

#include "base/path.h"
#include "base/text.h"

namespace tv {
namespace {

// A file the API gives no address for. The guided download, where the
// player fetches such files in the browser, takes its list from here.
struct blockedFile {
  job item;
  curseForgeFile record;
};

Status placeBlockedFiles(const std::vector<blockedFile>& blocked) {
  if (blocked.empty()) return {};
  return Error(format("%s: автор не разрешает скачивать этот файл другими программами",
                      blocked.front().item.target.c_str()));
}

keptAddress addressOf(const curseForgeFile& record) {
  return keptAddress{record.downloadUrl, record.fileLength};
}

}  // namespace

curseForgeFiles::curseForgeFiles(CurseForgeAccess access, const std::string& gameDir,
                                 Clock::duration retryStep, RetryFn onRetry)
    : access_(std::move(access)),
      downloadHeader_(access_.downloadHeader()),
      path_(joinPath(gameDir, kCurseForgeAddressesFileName)),
      retryStep_(retryStep),
      onRetry_(std::move(onRetry)) {}

void curseForgeFiles::loadOnce() {
  if (loaded_) return;
  loaded_ = true;
  kept_ = loadKeptAddresses(path_);
}

Status curseForgeFiles::resolve(const ContextPtr& ctx, jobList& jobs, const std::string& indexURL) {
  std::vector<int64_t> unknown;
  bool any = false;
  for (size_t i = 0; i < jobs.size() && !any; ++i) any = jobs[i].curseforgeFile != 0;
  if (!any) return {};
  // The files' hosts refuse downloads without the key too, so a kept
  // address is no help without one.
  if (access_.key.empty()) return Error(kNoCurseForgeKey);

  std::lock_guard lock(mu_);
  loadOnce();
  for (const job& item : jobs) {
    if (item.curseforgeFile != 0 && kept_.count(item.curseforgeFile) == 0) {
      unknown.push_back(item.curseforgeFile);
    }
  }
  std::map<int64_t, curseForgeFile> answered;
  if (!unknown.empty()) {
    answered = TRY(fetchCurseForgeFiles(ctx, access_, unknown, retryStep_, onRetry_));
  }

  jobList resolved(indexURL);
  resolved.reserve(jobs.size());
  std::vector<blockedFile> blocked;
  for (job item : jobs) {
    if (item.curseforgeFile != 0) {
      if (auto kept = kept_.find(item.curseforgeFile); kept != kept_.end()) {
        item.url = kept->second.url;
        item.size = kept->second.length;
        item.keptAddress = true;
      } else {
        auto record = answered.find(item.curseforgeFile);
        if (record == answered.end()) {
          return Error(format("%s: CurseForge не знает файл %lld", item.key.c_str(),
                              static_cast<long long>(item.curseforgeFile)));
        }
        if (record->second.downloadUrl.empty()) {
          blocked.push_back(blockedFile{item, record->second});
          continue;
        }
        item.url = record->second.downloadUrl;
        item.size = record->second.fileLength;
        kept_[item.curseforgeFile] = addressOf(record->second);
        changed_ = true;
      }
    }
    resolved.push_back(item);
  }
  TRY(placeBlockedFiles(blocked));
  jobs = std::move(resolved);
  return {};
}

Result<job> curseForgeFiles::renewed(const ContextPtr& ctx, const job& item) {
  auto answered =
      TRY(fetchCurseForgeFiles(ctx, access_, {item.curseforgeFile}, retryStep_, onRetry_));
  auto record = answered.find(item.curseforgeFile);
  if (record == answered.end()) {
    return Error(format("%s: CurseForge не знает файл %lld", item.key.c_str(),
                        static_cast<long long>(item.curseforgeFile)));
  }
  if (record->second.downloadUrl.empty()) TRY(placeBlockedFiles({{item, record->second}}));
  job fresh = item;
  fresh.url = record->second.downloadUrl;
  fresh.size = record->second.fileLength;
  fresh.keptAddress = false;
  std::lock_guard lock(mu_);
  kept_[item.curseforgeFile] = addressOf(record->second);
  changed_ = true;
  return fresh;
}

void curseForgeFiles::keep() {
  std::lock_guard lock(mu_);
  if (!changed_) return;
  if (saveKeptAddresses(path_, kept_)) changed_ = false;
}

}  // namespace tv
