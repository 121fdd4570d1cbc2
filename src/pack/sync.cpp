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
#include "net/safe_path.h"
#include "net/url.h"
#include "pack/fold_case.h"
#include "pack/formats.h"
#include "pack/phases.h"
#include "pack/quick_test.h"
#include "pack/state.h"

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
};

Result<fetchedPack> fetchPack(const ContextPtr& ctx, const std::string& packURL) {
  auto packBytes = fetchBytes(ctx, packURL, kPackTomlCap);
  if (!packBytes) return packBytes.error().wrap("не удалось получить сборку");
  auto pack = decodePackToml(*packBytes);
  if (!pack) return pack.error().wrap("pack.toml");
  if (pack->Index.File.empty()) return Error("pack.toml: нет index");

  fetchedPack out;
  out.indexURL = resolveURL(packURL, pack->Index.File);
  auto indexBytes = fetchBytes(ctx, out.indexURL, kIndexTomlCap);
  if (!indexBytes) return indexBytes.error().wrap("index.toml");
  auto digest = hashBytes(pack->Index.HashFormat, *indexBytes);
  if (!digest || !digestMatches(*digest, pack->Index.Hash))
    return Error("index.toml повреждён (хеш не совпал), попробуйте позже");
  out.pack = std::move(*pack);
  out.indexBytes = std::move(*indexBytes);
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
};

// A local file left as it is, recorded with its current size and time.
stateFile keptFile(const indexFile& entry, const std::string& target, const FileInfo& info) {
  return stateFile{entry.Hash, target, info.size, info.mtime};
}

Status planEntry(const indexToml& index, const indexFile& entry, const std::string& indexURL,
                 const std::string& gameDir, const fileTable& old, plan& out) {
  const std::string key = entryKey(entry);
  const std::string hashFmt = entryFormat(index, entry);
  const auto recorded = old.find(key);
  const bool unchanged = recorded != old.end() && recorded->second.IndexHash == entry.Hash;

  if (entry.Metafile) {
    if (unchanged) {
      const stateFile& was = recorded->second;
      bool stillRight = was.Target.empty();
      if (!stillRight) {
        auto path = safeJoin(gameDir, was.Target);
        stillRight = path && statMatches(*path, was);
      }
      if (stillRight) {
        out.files[key] = was;
        return {};
      }
    }
    out.tasks.push_back(metaTask{key, entry.Hash, hashFmt});
    return {};
  }

  const std::string target = plainTarget(entry);
  auto path = safeJoin(gameDir, target);
  if (!path) return path.error();
  if (unchanged && statMatches(*path, recorded->second)) {
    out.files[key] = recorded->second;
    return {};
  }
  auto info = statPath(*path);
  const bool isFile = info && !info->isDir;
  // A file outside mods/ whose index entry did not change is trusted as the
  // player or the game left it: configs survive until the pack changes them.
  if (unchanged && !startsWith(key, "mods/") && isFile) {
    out.files[key] = keptFile(entry, target, *info);
    return {};
  }
  if (isFile) {
    if (entry.Preserve) {
      out.files[key] = keptFile(entry, target, *info);
      return {};
    }
    auto have = hashFile(hashFmt, *path);
    if (have && digestMatches(*have, entry.Hash)) {
      out.files[key] = keptFile(entry, target, *info);
      return {};
    }
  }
  out.jobs.push_back(job{key, entry.Hash, target, resolveURL(indexURL, key), hashFmt, entry.Hash, 0});
  return {};
}

// After a failed download phase: everything already right is recorded, and
// the dropped files of the previous pack stay listed so a later run removes
// them. The empty index hash makes the next quick test fail.
packState recoveryState(const packState& loaded, const fileTable& files) {
  packState state = loaded;
  for (const auto& [key, entry] : files) state.Files[key] = entry;
  state.IndexHash.clear();
  return state;
}

// Removes the files that the old table records and the pack no longer has.
// A file whose target another entry still uses, in any letter case, stays.
Status removeDropped(const fileTable& old, const fileTable& files, const std::string& gameDir,
                     int& removed) {
  std::set<std::string> kept;
  for (const auto& [key, entry] : files) {
    if (!entry.Target.empty()) kept.insert(foldCase(entry.Target));
  }
  for (const auto& [key, entry] : old) {
    if (files.count(key) || entry.Target.empty() || kept.count(foldCase(entry.Target))) continue;
    auto path = safeJoin(gameDir, entry.Target);
    if (!path) continue;
    auto gone = removePath(*path);
    if (!gone)
      return gone.error().wrap(format("не удалось удалить %s (игра запущена?)", entry.Target.c_str()));
    if (*gone) ++removed;
  }
  return {};
}

// Two jobs for one file (in any letter case, as Windows sees names) would
// write the same ".part" at once and could put a mixed file in place that
// each believes it verified: a pack that names a file twice is refused.
std::optional<Error> sharedTarget(const std::vector<job>& jobs) {
  std::set<std::string> seen;
  for (const job& j : jobs) {
    if (!seen.insert(foldCase(j.target)).second) return Error("плохой путь в сборке: " + quote(j.target));
  }
  return std::nullopt;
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
  auto fetched = fetchPack(ctx, packURL);
  if (!fetched) return fetched.error();
  const packToml& pack = fetched->pack;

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
    if (options.onChecked)
      options.onChecked(PackCheck{pack.Version, true, static_cast<int>(loaded.Files.size()), 0, 0});
    return result;
  }

  auto decoded = decodeIndexToml(fetched->indexBytes);
  if (!decoded) return decoded.error().wrap("index.toml");
  const indexToml& index = *decoded;
  // The first change to the game folder; everything above only read.
  if (auto made = createDirs(gameDir); !made) return made.error();

  report(progress, kPhaseCheckingFiles);
  plan work;
  for (const indexFile& entry : index.Files) {
    // A refused path fails the run before anything is downloaded or removed.
    if (auto s = planEntry(index, entry, fetched->indexURL, gameDir, loaded.Files, work); !s)
      return s.error();
  }

  if (!work.tasks.empty()) {
    auto failed = runMetaPhase(ctx, work.tasks, fetched->indexURL, gameDir, progress, work.jobs,
                               work.files);
    if (failed) return *failed;
    if (auto why = ctx->err()) return *why;
  }

  if (auto twice = sharedTarget(work.jobs)) return *twice;
  if (options.onChecked) {
    PackCheck check{pack.Version, false, static_cast<int>(index.Files.size()),
                    static_cast<int>(work.jobs.size()), 0};
    for (const job& j : work.jobs) check.BytesToFetch += j.size;
    options.onChecked(check);
  }
  if (!work.jobs.empty()) {
    std::stable_sort(work.jobs.begin(), work.jobs.end(),
                     [](const job& a, const job& b) { return a.key < b.key; });
    auto outcome =
        runDownloadPhase(ctx, work.jobs, gameDir, progress, work.files, options.retryStep,
                         options.onRetry);
    result.Downloaded = outcome.finished;
    result.BytesDownloaded = outcome.bytes;
    if (outcome.firstError) {
      (void)saveState(statePath, recoveryState(loaded, work.files));
      return *outcome.firstError;
    }
    if (auto why = ctx->err()) return *why;
  }

  if (auto s = removeDropped(loaded.Files, work.files, gameDir, result.Removed); !s)
    return s.error();

  packState next;
  next.PackVersion = pack.Version;
  next.IndexHash = pack.Index.Hash;
  next.Versions = pack.Versions;
  next.Files = std::move(work.files);
  if (auto saved = saveState(statePath, next); !saved) return saved.error();
  return result;
}

}  // namespace tv
