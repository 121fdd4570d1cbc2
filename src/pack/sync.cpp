#include "pack/sync.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "base/file.h"
#include "base/free_memory.h"
#include "base/path.h"
#include "base/safe_path.h"
#include "base/text.h"
#include "net/hash.h"
#include "net/http.h"
#include "net/kept_documents.h"
#include "net/signed_documents.h"
#include "net/url.h"
#include "pack/curseforge_files.h"
#include "pack/download_phase.h"
#include "pack/formats.h"
#include "pack/identity_index.h"
#include "pack/meta_phase.h"
#include "pack/optional_mods.h"
#include "pack/optional_sync.h"
#include "pack/plan.h"
#include "pack/recorded_files.h"
#include "pack/state.h"
#include "pack/target.h"

namespace tv {
namespace {

constexpr const char* kPhaseCheckingSite = "Проверяю сборку на сайте…";
constexpr const char* kPhaseCheckingFiles = "Сверяю файлы…";

constexpr int64_t kPackTomlCap = kMiB;
constexpr int64_t kIndexTomlCap = 32 * kMiB;

using FileTable = std::map<std::string, stateFile>;

void report(const ProgressFn& progress, const char* phase) {
  if (progress) progress(Progress{phase, 0, 0, 0, 0, ""});
}

// pack.toml as the run takes it: verified by its signature when the build
// has keys, decoded, and naming an index.
struct FetchedPack {
  packToml pack;
  std::optional<int64_t> signedAt;  // pack.toml's signing time, when signed
  bool notModified = false;         // the site answered 304 and the kept copy stands
  KeptDocument packDocument;        // pack.toml and its signature, to keep for the next run
  KeptDocument sigDocument;
};

// The decoded pack.toml, which must name its index.
Status decodeInto(FetchedPack& out, KeptDocument document) {
  out.pack = TRY_WRAP(decodePackToml(document.bytes), "pack.toml");
  if (out.pack.Index.File.empty()) return Error("pack.toml: нет index");
  out.packDocument = std::move(document);
  return {};
}

// The kept pack.toml that a 304 stands for, checked again as if it had just
// come: its kept signature (the replay rule included) and its decoding.
Result<FetchedPack> takeKept(const PackTrust& trust, const KeptDocument& document,
                             const std::optional<KeptDocument>& keptSig) {
  FetchedPack out;
  out.notModified = true;
  if (!trust.keys.empty()) {
    out.signedAt = TRY(checkPackSignature(trust, document.bytes, keptSig->bytes));
    out.sigDocument = *keptSig;
  }
  TRY(decodeInto(out, document));
  return out;
}

// pack.toml as the site sent it; with keys its signature is fetched and
// checked first: nothing of an unsigned or wrongly signed pack.toml is even
// decoded.
Result<FetchedPack> takeFetched(const ContextPtr& ctx, const PackTrust& trust,
                                const std::string& packURL, KeptDocument document) {
  FetchedPack out;
  FetchedPackSignature sig = TRY(fetchPackSignature(ctx, trust, packURL, document.bytes));
  out.signedAt = sig.time;
  out.sigDocument = std::move(sig.document);
  TRY(decodeInto(out, std::move(document)));
  return out;
}

// pack.toml, asked for with what the last run kept. A signed pack is asked
// for conditionally only with its kept signature. A kept copy that no
// longer holds (changed on the disk, replayed, or no longer decoding) is
// never taken: it is forgotten and pack.toml is asked for again in full.
Result<FetchedPack> fetchPack(const ContextPtr& ctx, const std::string& packURL,
                              const PackTrust& trust, KeptDocuments& kept) {
  const std::string sigURL = resolveURL(packURL, kPackSignatureName);
  std::optional<KeptDocument> keptPack = kept.find(packURL);
  std::optional<KeptDocument> keptSig = trust.keys.empty() ? std::nullopt : kept.find(sigURL);
  if (!trust.keys.empty() && !keptSig) keptPack.reset();

  FetchedDocument packDoc =
      TRY_WRAP(fetchDocument(ctx, packURL, kPackTomlCap, keptPack ? &*keptPack : nullptr),
               "не удалось получить сборку");
  if (packDoc.notModified) {
    Result<FetchedPack> fromKept = takeKept(trust, packDoc.document, keptSig);
    if (fromKept) return fromKept;
    kept.forget(packURL);
    kept.forget(sigURL);
    packDoc = TRY_WRAP(fetchDocument(ctx, packURL, kPackTomlCap), "не удалось получить сборку");
  }
  return takeFetched(ctx, trust, packURL, std::move(packDoc.document));
}

// Keeps what the run took of pack.toml for the next one, once the game
// folder exists; a pack.toml without validators is not worth keeping.
void keepPack(KeptDocuments& kept, const std::string& packURL, const PackTrust& trust,
              const FetchedPack& fetched) {
  const std::string sigURL = resolveURL(packURL, kPackSignatureName);
  if (!fetched.packDocument.validated()) {
    kept.forget(packURL);
    kept.forget(sigURL);
  } else {
    kept.put(packURL, fetched.packDocument);
    if (trust.keys.empty()) {
      kept.forget(sigURL);
    } else {
      kept.put(sigURL, fetched.sigDocument);
    }
  }
  // A file that cannot be written only costs a full pack.toml next time.
  (void)kept.save();
}

// index.toml, verified by the digest that pack.toml gives it.
struct FetchedIndex {
  std::string url;
  std::string bytes;
};

Result<FetchedIndex> fetchIndex(const ContextPtr& ctx, const std::string& packURL,
                                const packToml& pack) {
  FetchedIndex out;
  out.url = resolveURL(packURL, pack.Index.File);
  // One byte past the cap tells a body over it from one of exactly its size,
  // which fetchBytes would otherwise hand over cut to the cap.
  out.bytes = TRY_WRAP(fetchBytes(ctx, out.url, kIndexTomlCap + 1), "index.toml");
  if (static_cast<int64_t>(out.bytes.size()) > kIndexTomlCap)
    return Error(format("index.toml больше %lld МБ", static_cast<long long>(kIndexTomlCap / kMiB)));
  auto digest = hashBytes(pack.Index.HashFormat, out.bytes);
  if (!digest || !digestMatches(*digest, pack.Index.Hash))
    return Error("index.toml повреждён (хеш не совпал), попробуйте позже").because(Reason::Damaged);
  return out;
}

// Nothing changed since the last complete run: the same index, and every
// recorded file still has its recorded size and time. No file is read.
// filesUnchanged is what an early look found, when one was made.
bool quickTest(const packState& state, const packToml& pack, const std::string& gameDir,
               std::optional<bool> filesUnchanged) {
  if (state.IndexHash != pack.Index.Hash || state.Files.empty()) return false;
  return filesUnchanged ? *filesUnchanged : recordedFilesUnchanged(state.Files, gameDir);
}

Error namedTwice(std::string_view target) { return packPathRefused(normalTarget(target)); }

// One entry per key: the state records files by key, so two entries under
// one key (in any spelling) could not both be recorded.
Status refuseSharedKeys(const indexToml& index) {
  // A key's identity is that of the file as written: "\\" counts as "/".
  IdentityIndex keys;
  keys.reserve(index.Files.size());
  for (size_t i = 0; i < index.Files.size(); ++i) keys.add(index.Files[i].File, i);
  keys.seal();
  if (auto twice = keys.firstRepeat()) return namedTwice(entryKey(index.Files[*twice]));
  return {};
}

// Every target of the index names a file of its own, whether it needs a
// download or not: two entries for one file (in any letter case, with any
// separators, as Windows sees names) would write one download at once, or
// take turns replacing each other's file on every start.
// The jobs must be sorted by key.
Status refuseSharedTargets(const indexToml& index, const Plan& work) {
  IdentityIndex targets;
  targets.reserve(index.Files.size());
  std::vector<std::string_view> spellings(index.Files.size());
  for (size_t i = 0; i < index.Files.size(); ++i) {
    const std::string key = entryKey(index.Files[i]);
    if (auto it = work.files.find(key); it != work.files.end()) {
      spellings[i] = it->second.Target;
    } else if (auto at = work.jobs.findKey(key)) {
      spellings[i] = work.jobs.targetAt(*at);
    }
    if (!spellings[i].empty()) targets.add(spellings[i], i);
  }
  targets.seal();
  if (auto twice = targets.firstRepeat()) return namedTwice(spellings[*twice]);
  return {};
}

// An old record whose file the new one does not name: the entry now has
// another target (a mod's new version, a moved alias) or none (server-only).
bool movedAway(const stateFile& old, const stateFile& renewed) {
  return !old.Target.empty() && !sameTarget(old.Target, renewed.Target);
}

// After a failed download phase: everything already right is recorded, and
// the dropped files of the previous pack stay listed so a later run removes
// them. So does the previous file of an entry whose target changed: its
// old record stays in place of the new one, and the next run finds the new
// file by its digest and removes the old. The empty index hash makes the
// next quick test fail.
packState recoveryState(const packState& loaded, const FileTable& files) {
  packState state = loaded;
  std::map<std::string, const stateFile*> renewed;  // by the key's identity
  for (const auto& [key, entry] : files) renewed[targetIdentity(key)] = &entry;
  std::set<std::string> held;  // key identities whose old record stays
  std::erase_if(state.Files, [&](const auto& member) {
    const std::string identity = targetIdentity(member.first);
    auto it = renewed.find(identity);
    if (it == renewed.end()) return false;
    if (!movedAway(member.second, *it->second)) return true;
    held.insert(identity);
    return false;
  });
  for (const auto& [key, entry] : files) {
    if (held.count(targetIdentity(key)) == 0) state.Files[key] = entry;
  }
  state.IndexHash.clear();
  return state;
}

// The keys of the plain entries that keep the player's copy (preserve).
std::vector<std::string> preservedEntryKeys(const indexToml& index) {
  std::vector<std::string> keys;
  for (const IndexFile& entry : index.Files) {
    if (!entry.Metafile && entry.Preserve) keys.push_back(entryKey(entry));
  }
  return keys;
}

// Removes each file that the old table records and the new one no longer
// has: the file of an entry the pack dropped, and the previous file of an
// entry whose target changed. A file that an entry of the pack has, in any
// spelling, stays. So does the previous file of an entry that now installs
// nothing (server-only) or keeps the player's copy (preserve): it is the
// player's from now on, no longer recorded.
Status removeDropped(const FileTable& old, const FileTable& files,
                     const std::vector<std::string>& preserved, const std::string& gameDir,
                     int& removed) {
  // Made only when a recorded file is not in the new table as written: most
  // runs keep their keys and targets, and a first install has no old table.
  std::optional<IdentityIndex> newKeys, newTargets, preservedKeys;
  std::vector<const stateFile*> entries;  // by the tag of newKeys
  auto makeIndexes = [&] {
    newKeys.emplace();
    newTargets.emplace();
    preservedKeys.emplace();
    newKeys->reserve(files.size());
    entries.reserve(files.size());
    for (const auto& [newKey, newEntry] : files) {
      newKeys->add(newKey, entries.size());
      entries.push_back(&newEntry);
      if (!newEntry.Target.empty()) newTargets->add(newEntry.Target, 0);
    }
    for (const std::string& key : preserved) preservedKeys->add(key, 0);
    newKeys->seal();
    newTargets->seal();
    preservedKeys->seal();
  };
  auto kept = [&](const std::string& key, const stateFile& entry) {
    if (auto it = files.find(key); it != files.end() && it->second.Target == entry.Target)
      return true;
    if (!newKeys) makeIndexes();
    if (newTargets->find(entry.Target)) return true;
    const std::optional<size_t> renewed = newKeys->find(key);
    if (renewed && entries[*renewed]->Target.empty()) return true;
    return renewed && preservedKeys->find(key).has_value();
  };
  for (const auto& [key, entry] : old) {
    if (entry.Target.empty() || kept(key, entry)) continue;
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

// The kept choices, with those not asked yet put to the player when there
// is one to ask.
Result<OptionalChoices> keptChoices(const ContextPtr& ctx, const ChoiceKeeping& keeping) {
  if (keeping.file.empty()) return OptionalChoices{};
  OptionalChoices choices = loadOptionalChoices(keeping.file);
  if (TRY(askUnasked(ctx, choices, keeping.ask))) (void)saveOptionalChoices(keeping.file, choices);
  return choices;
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
  KeptDocuments kept(joinPath(gameDir, kKeptPackFileName));
  const FetchedPack fetched = TRY(fetchPack(ctx, packURL, options.trust, kept));
  const packToml& pack = fetched.pack;

  // The quick test only reads: the state file and the size and time of each
  // recorded file. It needs no index.toml: the index hash it compares is in
  // pack.toml, and stands for bytes that were fetched, verified and decoded
  // in the run that wrote the state. So an up-to-date start asks the site
  // for pack.toml alone.
  const std::string statePath = joinPath(gameDir, kStateFileName);
  std::optional<EarlyLook> early =
      options.early && !options.verifyAll ? options.early->take(gameDir) : std::nullopt;
  const packState loaded = early ? std::move(early->state) : loadState(statePath);
  // The player's choices come first: one made since the last run fails the
  // quick test, and a mod that a start without the window left unasked is
  // asked about now, before anything is looked at.
  const ChoiceKeeping keeping{options.choicesFile, options.askChoices};
  OptionalChoices choices = TRY(keptChoices(ctx, keeping));
  PackResult result;
  result.Version = pack.Version;
  if (pack.Versions) result.Versions = *pack.Versions;
  if (!options.verifyAll &&
      quickTest(loaded, pack, gameDir,
                early ? std::optional(early->filesUnchanged) : std::nullopt) &&
      choicesMatchFiles(choices, loaded.Files)) {
    result.UpToDate = true;
    keepPack(kept, packURL, options.trust, fetched);
    rememberPackSigned(options.trust, fetched.signedAt);
    if (options.onChecked) {
      options.onChecked(PackCheck{pack.Version, true, static_cast<int>(loaded.Files.size()), 0,
                                  fetched.notModified});
    }
    return result;
  }

  FetchedIndex indexDocument = TRY(fetchIndex(ctx, packURL, pack));
  indexToml index = TRY_WRAP(decodeIndexToml(indexDocument.bytes), "index.toml");
  // Each of these can be tens of megabytes for a large pack: none of them is
  // kept past the step that needs it.
  std::string().swap(indexDocument.bytes);
  // The folder is made once the pack is accepted, before the downloads; one
  // that is not there yet holds no file of the pack to look for.
  const bool madeGameDir = !pathExists(gameDir);

  report(progress, kPhaseCheckingFiles);
  TRY(refuseSharedKeys(index));
  // A refused path fails the run here, before anything is downloaded or removed.
  // A mod chosen off is planned as if never installed: its metafile is
  // resolved again and its recorded file removed as dropped. A repair lets
  // the state vouch for nothing.
  const FileTable none;
  const auto withoutOff = withoutChosenOff(choices, loaded.Files);
  const FileTable& vouched = options.verifyAll ? none : (withoutOff ? *withoutOff : loaded.Files);
  Plan work =
      TRY(planSync(ctx, index, indexDocument.url, PlanFolder{gameDir, madeGameDir}, vouched));
  result.Checked = static_cast<int>(index.Files.size());
  // Files not looked at are neither recorded nor downloaded: the run ends here.
  if (auto why = ctx->err()) return *why;
  // The local files are read before the metafiles are fetched, each with the
  // tasks to itself: both at once only share the same cores and hold both
  // phases' memory together (bench/wine and memory_wine.sh time and weigh
  // the re-verification).
  HeldOptionals held;
  if (!work.tasks.empty()) {
    TRY(runMetaPhase(ctx, work.tasks, indexDocument.url, gameDir, progress, work.jobs, work.files,
                     madeGameDir, &held));
    if (auto why = ctx->err()) return *why;
  }
  TRY(applyOptionalChoices(ctx, keeping, choices, index, work.tasks, held, work.jobs, work.files));

  work.jobs.sortByKey();
  TRY(refuseSharedTargets(index, work));
  CurseForgeFiles curseforge(options.curseforge, gameDir, options.retryStep, options.onRetry);
  TRY(curseforge.resolve(ctx, work.jobs, indexDocument.url,
                         static_cast<bool>(options.guidedDownload.show)));
  // The pack is accepted: the first change to the game folder, everything
  // above only read. A refused pack leaves no folder and no kept file.
  TRY(createDirs(gameDir));
  keepPack(kept, packURL, options.trust, fetched);
  curseforge.keep();
  {
    // The files the player fetches in the browser come first; those placed
    // before a cancel are recorded as a failed download's neighbours are.
    FileTable placed;
    Status got =
        waitForBlockedFiles(ctx, options.guidedDownload, gameDir, curseforge.blocked(), placed);
    for (auto& [key, entry] : placed) work.files[key] = std::move(entry);
    if (!got) {
      if (!placed.empty()) (void)saveState(statePath, recoveryState(loaded, work.files));
      return got.error();
    }
  }
  const std::vector<std::string> preserved = preservedEntryKeys(index);
  if (options.onChecked) {
    options.onChecked(PackCheck{pack.Version, false, static_cast<int>(index.Files.size()),
                                static_cast<int>(work.jobs.size()), fetched.notModified});
  }
  index = indexToml{};
  releaseFreedMemory();
  if (!work.jobs.empty()) {
    auto outcome =
        runDownloadPhase(ctx, work.jobs, gameDir, progress, work.files, options.retryStep,
                         options.diskReserve, options.onRetry, &curseforge);
    curseforge.keep();
    result.Downloaded = outcome.finished;
    result.BytesDownloaded = outcome.bytes;
    work.jobs.release();
    releaseFreedMemory();
    if (!outcome.status) {
      (void)saveState(statePath, recoveryState(loaded, work.files));
      return outcome.status.error();
    }
    if (auto why = ctx->err()) return *why;
  }

  TRY(removeDropped(loaded.Files, work.files, preserved, gameDir, result.Removed));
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
