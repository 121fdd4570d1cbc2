/*
 * Turns CurseForge file ids in a job list into addresses and lengths, taking them from the kept
 * addresses first and asking the API only for the rest. Files that come back without an address
 * are split off and turned into a list for the guided download, with mod names and pages from a
 * second request. resolve() has to finish before the downloads start, since they use the url and
 * size it fills in. During the downloads renewed() replaces a kept address that failed, and keep()
 * writes the collected addresses to disk. The kept addresses and their changed flag are shared by
 * these calls under one lock.
 */
#include "pack/curseforge_files.h"

#include <algorithm>
#include <mutex>

#include "base/path.h"
#include "base/text.h"

namespace tv {
namespace {

// A file the API gives no address for. The guided download, where the
// player fetches such files in the browser, takes its list from here.
struct AddresslessFile {
  job item;
  CurseForgeFile record;
};

Error refusedFile(const job& item) {
  return Error(format("%s: автор не разрешает скачивать этот файл другими программами",
                      item.target.c_str()));
}

// The files with their mods' names and the pages where the player gets them:
// the mod's page and "/files/<id>", as CurseForge lays its site out.
Result<std::vector<BlockedFile>> guidedList(const ContextPtr& ctx, const CurseForgeAccess& access,
                                            const std::vector<AddresslessFile>& blocked,
                                            Clock::duration retryStep, const RetryFn& onRetry) {
  std::vector<int64_t> modIds;
  for (const AddresslessFile& file : blocked) {
    // Several blocked files can belong to one mod, so each id is asked for once; an id of zero or
    // less names no mod and is skipped.
    if (file.record.modId > 0 &&
        std::find(modIds.begin(), modIds.end(), file.record.modId) == modIds.end())
      modIds.push_back(file.record.modId);
  }
  std::map<int64_t, CurseForgeMod> mods;
  if (!modIds.empty()) mods = TRY(fetchCurseForgeMods(ctx, access, modIds, retryStep, onRetry));
  std::vector<BlockedFile> list;
  list.reserve(blocked.size());
  for (const AddresslessFile& file : blocked) {
    BlockedFile entry;
    entry.fileName =
        file.record.fileName.empty() ? targetBaseName(file.item.target) : file.record.fileName;
    // The file name stands in for the mod's name when the mod was not returned or its name is
    // empty; the page then stays empty unless a site is known.
    entry.modName = entry.fileName;
    if (auto mod = mods.find(file.record.modId); mod != mods.end()) {
      if (!mod->second.name.empty()) entry.modName = mod->second.name;
      // Trailing slashes go first, so a site ending in "mods/abc/" and file id 42 give
      // "mods/abc/files/42", with no double slash.
      std::string site = mod->second.websiteUrl;
      while (!site.empty() && site.back() == '/') site.pop_back();
      if (!site.empty()) entry.page = site + "/files/" + std::to_string(file.record.id);
    }
    entry.item = file.item;
    entry.item.size = file.record.fileLength;
    list.push_back(std::move(entry));
  }
  return list;
}

KeptAddress addressOf(const CurseForgeFile& record) {
  return KeptAddress{record.downloadUrl, record.fileLength};
}

}  // namespace

// downloadHeader_ is built from access_, not from the moved-from parameter, so access_ must stay
// declared before it in the class.
CurseForgeFiles::CurseForgeFiles(CurseForgeAccess access, const std::string& gameDir,
                                 Clock::duration retryStep, RetryFn onRetry)
    : access_(std::move(access)),
      downloadHeader_(access_.downloadHeader()),
      path_(joinPath(gameDir, kCurseForgeAddressesFileName)),
      retryStep_(retryStep),
      onRetry_(std::move(onRetry)) {}

void CurseForgeFiles::loadOnce() {
  if (loaded_) return;
  loaded_ = true;
  kept_ = loadKeptAddresses(path_);
}

Status CurseForgeFiles::resolve(const ContextPtr& ctx, JobList& jobs, const std::string& indexURL,
                                bool canGuide) {
  std::vector<int64_t> unknown;
  bool any = false;
  for (size_t i = 0; i < jobs.size() && !any; ++i) any = jobs[i].curseforgeFile != 0;
  if (!any) return {};
  // The files' hosts refuse downloads without the key too, so a kept
  // address is no help without one.
  if (access_.key.empty()) return Error(kNoCurseForgeKey);

  // Held to the end, across the API requests too, so renewed() must not be called from within.
  std::lock_guard lock(mu_);
  loadOnce();
  for (const job& item : jobs) {
    if (item.curseforgeFile != 0 && kept_.count(item.curseforgeFile) == 0) {
      unknown.push_back(item.curseforgeFile);
    }
  }
  std::map<int64_t, CurseForgeFile> answered;
  if (!unknown.empty()) {
    answered = TRY(fetchCurseForgeFiles(ctx, access_, unknown, retryStep_, onRetry_));
  }

  // Built beside jobs, which is replaced only at the end: a failure on the way leaves the caller's
  // list as it was.
  JobList resolved(indexURL);
  resolved.reserve(jobs.size());
  std::vector<AddresslessFile> blocked;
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
          blocked.push_back(AddresslessFile{item, record->second});
          continue;
        }
        item.url = record->second.downloadUrl;
        item.size = record->second.fileLength;
        // A later job with the same file id finds the address here and takes the branch above.
        kept_[item.curseforgeFile] = addressOf(record->second);
        changed_ = true;
      }
    }
    resolved.push_back(item);
  }
  // Checked after the loop, so the addresses found for the other files are already in kept_ and
  // keep() can still write them when the run fails here.
  if (!blocked.empty() && !canGuide) return refusedFile(blocked.front().item);
  if (!blocked.empty()) blocked_ = TRY(guidedList(ctx, access_, blocked, retryStep_, onRetry_));
  jobs = std::move(resolved);
  return {};
}

Result<job> CurseForgeFiles::renewed(const ContextPtr& ctx, const job& item) {
  auto answered =
      TRY(fetchCurseForgeFiles(ctx, access_, {item.curseforgeFile}, retryStep_, onRetry_));
  auto record = answered.find(item.curseforgeFile);
  if (record == answered.end()) {
    return Error(format("%s: CurseForge не знает файл %lld", item.key.c_str(),
                        static_cast<long long>(item.curseforgeFile)));
  }
  // Too late to guide the player here: the downloads have begun.
  if (record->second.downloadUrl.empty()) return refusedFile(item);
  job fresh = item;
  fresh.url = record->second.downloadUrl;
  fresh.size = record->second.fileLength;
  // downloadJob asks for a new address only while this is true.
  fresh.keptAddress = false;
  // Taken only after the request, so download tasks renewing different files do not wait for each
  // other's answers.
  std::lock_guard lock(mu_);
  kept_[item.curseforgeFile] = addressOf(record->second);
  changed_ = true;
  return fresh;
}

void CurseForgeFiles::keep() {
  std::lock_guard lock(mu_);
  if (!changed_) return;
  // A failed write leaves changed_ set, so another call tries again.
  if (saveKeptAddresses(path_, kept_)) changed_ = false;
}

}  // namespace tv
