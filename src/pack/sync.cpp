#include "pack/sync.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "net/hash.h"
#include "net/http.h"
#include "net/url.h"
#include "pack/formats.h"
#include "pack/phases.h"
#include "pack/quick_test.h"
#include "pack/state.h"
#include "pack/target.h"

namespace tv {
namespace {

constexpr const char* kPhaseCheckingSite = "Проверяю сборку на сайте…";
constexpr const char* kPhaseCheckingFiles = "Сверяю файлы…";

constexpr int64_t kPackTomlCap = kMiB;
constexpr int64_t kIndexTomlCap = 32 * kMiB;

using fileTable = std::map<std::string, stateFile>;

void report(const ProgressFn& progress, const char* phase) {
  if (progress) progress(Progress{phase, 0, 0, 0, 0, ""});
}

// The pack's description as the site serves it, index.toml verified by its
// digest but not decoded yet.
struct fetchedPack {
  packToml pack;
  std::string indexURL;
  std::string indexBytes;
  std::optional<int64_t> signedAt;  // pack.toml's signing time, when signed
};

Result<fetchedPack> fetchPack(const ContextPtr& ctx, const std::string& packURL,
                              const PackTrust& trust) {
  const std::string packBytes =
      TRY_WRAP(fetchBytes(ctx, packURL, kPackTomlCap), "не удалось получить сборку");
  fetchedPack out;
  // Nothing of an unsigned or wrongly signed pack.toml is even decoded.
  out.signedAt = TRY(verifyPackSignature(ctx, trust, packURL, packBytes));
  out.pack = TRY_WRAP(decodePackToml(packBytes), "pack.toml");
  const packToml& pack = out.pack;
  if (pack.Index.File.empty()) return Error("pack.toml: нет index");

  out.indexURL = resolveURL(packURL, pack.Index.File);
  out.indexBytes = TRY_WRAP(fetchBytes(ctx, out.indexURL, kIndexTomlCap), "index.toml");
  auto digest = hashBytes(pack.Index.HashFormat, out.indexBytes);
  if (!digest || !digestMatches(*digest, pack.Index.Hash))
    return Error("index.toml повреждён (хеш не совпал), попробуйте позже");
  return out;
}

// Nothing changed since the last complete run: the same index, and every
// recorded file still has its recorded size and time. No file is read.
bool quickTest(const packState& state, const packToml& pack, const std::string& gameDir) {
  if (state.IndexHash != pack.Index.Hash || state.Files.empty()) return false;
  return recordedFilesUnchanged(state.Files, gameDir);
}

// The decisions of one synchronisation before any network work: what is
// right already, which metafiles to resolve and which files to download.
struct plan {
  fileTable files;
  std::vector<metaTask> tasks;
  std::vector<job> jobs;
  std::vector<fileCheck> checks;  // plain files to read and hash on the pool
};

// The old table by the identity of each key, so that a key written in
// another spelling (Mods\A.jar, ./mods/a.jar) finds its record.
using recordIndex = std::map<std::string, const stateFile*>;

recordIndex indexRecords(const fileTable& old) {
  recordIndex byIdentity;
  for (const auto& [key, entry] : old) byIdentity.emplace(targetIdentity(key), &entry);
  return byIdentity;
}

// A local file left as it is, recorded with its current size and time.
stateFile keptFile(const indexFile& entry, const std::string& target, const FileInfo& info) {
  return stateFile{entry.Hash, target, info.size, info.mtime};
}

Status planEntry(const indexToml& index, const indexFile& entry, const std::string& indexURL,
                 const std::string& gameDir, const recordIndex& old, plan& out) {
  const std::string key = entryKey(entry);
  const std::string hashFmt = entryFormat(index, entry);
  const auto found = old.find(targetIdentity(key));
  const stateFile* recorded = found == old.end() ? nullptr : found->second;
  const bool unchanged = recorded != nullptr && recorded->IndexHash == entry.Hash;

  if (entry.Metafile) {
    if (unchanged) {
      bool stillRight = recorded->Target.empty();
      if (!stillRight) {
        auto path = targetPath(gameDir, recorded->Target);
        stillRight = path && statMatches(*path, *recorded);
      }
      if (stillRight) {
        out.files[key] = *recorded;
        return {};
      }
    }
    out.tasks.push_back(metaTask{key, entry.Hash, hashFmt});
    return {};
  }

  const std::string target = normalTarget(plainTarget(entry));
  const std::string path = TRY(targetPath(gameDir, target));
  if (unchanged && statMatches(path, *recorded)) {
    out.files[key] = *recorded;
    return {};
  }
  auto info = statPath(path);
  const bool isFile = info && !info->isDir;
  // A file outside mods/ whose index entry did not change is trusted as the
  // player or the game left it: configs survive until the pack changes them.
  if (unchanged && !startsWith(key, "mods/") && isFile) {
    out.files[key] = keptFile(entry, target, *info);
    return {};
  }
  if (isFile && entry.Preserve) {
    out.files[key] = keptFile(entry, target, *info);
    return {};
  }
  job download{key, entry.Hash, target, resolveURL(indexURL, key), hashFmt, entry.Hash};
  if (isFile) {
    // Read and hashed later, many at once: kept when right, else downloaded.
    out.checks.push_back(fileCheck{path, *info, std::move(download)});
    return {};
  }
  out.jobs.push_back(std::move(download));
  return {};
}

Error namedTwice(std::string_view target) {
  return Error("плохой путь в сборке: " + quote(normalTarget(target)));
}

// One entry per key: the state records files by key, so two entries under
// one key (in any spelling) could not both be recorded.
Status refuseSharedKeys(const indexToml& index) {
  std::set<std::string> seen;
  for (const indexFile& entry : index.Files) {
    const std::string key = entryKey(entry);
    if (!seen.insert(targetIdentity(key)).second) return namedTwice(key);
  }
  return {};
}

// Every target of the index names a file of its own, whether it needs a
// download or not: two entries for one file (in any letter case, with any
// separators, as Windows sees names) would write one download at once, or
// take turns replacing each other's file on every start.
Status refuseSharedTargets(const indexToml& index, const plan& work) {
  std::map<std::string, const std::string*> jobTargets;
  for (const job& j : work.jobs) jobTargets.emplace(j.key, &j.target);
  std::set<std::string> seen;
  for (const indexFile& entry : index.Files) {
    const std::string key = entryKey(entry);
    const std::string* target = nullptr;
    if (auto it = work.files.find(key); it != work.files.end()) {
      target = &it->second.Target;
    } else if (auto jt = jobTargets.find(key); jt != jobTargets.end()) {
      target = jt->second;
    }
    if (target == nullptr || target->empty()) continue;
    if (!seen.insert(targetIdentity(*target)).second) return namedTwice(*target);
  }
  return {};
}

// After a failed download phase: everything already right is recorded, and
// the dropped files of the previous pack stay listed so a later run removes
// them. The empty index hash makes the next quick test fail.
packState recoveryState(const packState& loaded, const fileTable& files) {
  packState state = loaded;
  std::set<std::string> renewed;
  for (const auto& [key, entry] : files) renewed.insert(targetIdentity(key));
  std::erase_if(state.Files, [&](const auto& member) {
    return renewed.count(targetIdentity(member.first)) > 0;
  });
  for (const auto& [key, entry] : files) state.Files[key] = entry;
  state.IndexHash.clear();
  return state;
}

// Removes the files that the old table records and the pack no longer has.
// A file whose key or target another entry still uses, in any spelling,
// stays.
Status removeDropped(const fileTable& old, const fileTable& files, const std::string& gameDir,
                     int& removed) {
  std::set<std::string> keptKeys, keptTargets;
  for (const auto& [key, entry] : files) {
    keptKeys.insert(targetIdentity(key));
    if (!entry.Target.empty()) keptTargets.insert(targetIdentity(entry.Target));
  }
  for (const auto& [key, entry] : old) {
    if (entry.Target.empty() || keptKeys.count(targetIdentity(key)) ||
        keptTargets.count(targetIdentity(entry.Target)))
      continue;
    auto path = targetPath(gameDir, entry.Target);
    if (!path) continue;
    auto gone = removePath(*path);
    if (!gone) {
      if (gone.error().kind() == ErrorKind::FileBusy) return heldFileError("удалить", entry.Target);
      return gone.error().wrap(
          format("не удалось удалить %s (игра запущена?)", entry.Target.c_str()));
    }
    if (*gone == Removal::Removed) ++removed;
  }
  return {};
}

// Downloads that an interrupted or failed run left in the launcher's own
// folder; after a complete run none of them is needed.
void removeLeftoverDownloads(const std::string& gameDir) {
  const std::string folder = joinPath(gameDir, kPartialFolderName);
  auto names = listFolder(folder);
  if (!names) return;
  for (const std::string& name : *names) (void)removePath(joinPath(folder, name));
  (void)removePath(folder);
}

}  // namespace

Result<PackResult> SyncPack(const ContextPtr& ctx, const std::string& packURL,
                            const std::string& gameDir, const ProgressFn& progress) {
  return SyncPack(ctx, packURL, gameDir, progress, SyncOptions{});
}

Result<PackResult> SyncPack(const ContextPtr& ctx, const std::string& packURL,
                            const std::string& gameDir, const ProgressFn& progress,
                            const SyncOptions& options) {
  report(progress, kPhaseCheckingSite);
  const fetchedPack fetched = TRY(fetchPack(ctx, packURL, options.trust));
  const packToml& pack = fetched.pack;

  // The quick test only reads: the state file and the size and time of each
  // recorded file. It runs before index.toml is decoded, because the index
  // hash it compares stands for bytes that decoded in the run that wrote the
  // state, so decoding them again could only cost time on every start.
  const std::string statePath = joinPath(gameDir, kStateFileName);
  const packState loaded = loadState(statePath);
  PackResult result;
  result.Version = pack.Version;
  if (pack.Versions) result.Versions = *pack.Versions;
  if (quickTest(loaded, pack, gameDir)) {
    result.UpToDate = true;
    rememberPackSigned(options.trust, fetched.signedAt);
    if (options.onChecked)
      options.onChecked(PackCheck{pack.Version, true, static_cast<int>(loaded.Files.size()), 0});
    return result;
  }

  const indexToml index = TRY_WRAP(decodeIndexToml(fetched.indexBytes), "index.toml");
  // The first change to the game folder; everything above only read.
  TRY(createDirs(gameDir));

  report(progress, kPhaseCheckingFiles);
  TRY(refuseSharedKeys(index));
  const recordIndex records = indexRecords(loaded.Files);
  plan work;
  for (const indexFile& entry : index.Files) {
    // A refused path fails the run before anything is downloaded or removed.
    TRY(planEntry(index, entry, fetched.indexURL, gameDir, records, work));
  }
  // Read one after the other, the local files and the metafiles' fetches
  // each have the tasks to themselves: under Wine reading them at the same
  // time was no faster and held more memory.
  runCheckPhase(ctx, work.checks, work.jobs, work.files);
  // Files not read are neither recorded nor downloaded: the run ends here.
  if (auto why = ctx->err()) return *why;
  if (!work.tasks.empty()) {
    TRY(runMetaPhase(ctx, work.tasks, fetched.indexURL, gameDir, progress, work.jobs, work.files));
    if (auto why = ctx->err()) return *why;
  }

  TRY(refuseSharedTargets(index, work));
  if (options.onChecked) {
    options.onChecked(PackCheck{pack.Version, false, static_cast<int>(index.Files.size()),
                                static_cast<int>(work.jobs.size())});
  }
  if (!work.jobs.empty()) {
    std::stable_sort(work.jobs.begin(), work.jobs.end(),
                     [](const job& a, const job& b) { return a.key < b.key; });
    auto outcome = runDownloadPhase(ctx, work.jobs, gameDir, progress, work.files,
                                    options.retryStep, options.diskReserve, options.onRetry);
    result.Downloaded = outcome.finished;
    result.bytesDownloaded = outcome.bytes;
    if (!outcome.status) {
      (void)saveState(statePath, recoveryState(loaded, work.files));
      return outcome.status.error();
    }
    if (auto why = ctx->err()) return *why;
  }

  TRY(removeDropped(loaded.Files, work.files, gameDir, result.Removed));
  removeLeftoverDownloads(gameDir);

  packState next;
  next.PackVersion = pack.Version;
  next.IndexHash = pack.Index.Hash;
  next.Versions = pack.Versions;
  next.Files = std::move(work.files);
  TRY(saveState(statePath, next));
  rememberPackSigned(options.trust, fetched.signedAt);
  return result;
}

}  // namespace tv
