#include "pack/plan.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "base/slim_lock.h"
#include "base/text.h"
#include "base/worker_pool.h"
#include "net/hash.h"
#include "net/url.h"
#include "pack/folder_look.h"
#include "pack/identity_index.h"
#include "pack/meta_phase.h"
#include "pack/target.h"

namespace tv {
namespace {

using FileTable = std::map<std::string, stateFile>;

// The old table by the identity of each key, so that a key written in
// another spelling (Mods\A.jar, ./mods/a.jar) finds its record; of two
// keys with one identity, the first in the table's order.
class RecordIndex {
 public:
  explicit RecordIndex(const FileTable& old) {
    records_.reserve(old.size());
    byIdentity_.reserve(old.size());
    for (const auto& [key, entry] : old) {
      byIdentity_.add(key, records_.size());
      records_.push_back(&entry);
    }
    byIdentity_.seal();
  }

  // The record of the key, or null.
  [[nodiscard]] const stateFile* find(std::string_view key) const {
    if (records_.empty()) return nullptr;
    const std::optional<size_t> found = byIdentity_.find(key);
    return found ? records_[*found] : nullptr;
  }

 private:
  std::vector<const stateFile*> records_;
  IdentityIndex byIdentity_;
};

// What the look at one entry leaves for the walk in the index's order.
enum class Look : uint8_t {
  NotTaken,    // the context ended first
  AsRecorded,  // right as the old table records it
  AsFound,     // a plain file kept with the size and time it was found with
  ToRead,      // a plain file whose digest decides, read after the looks
  Downloaded,  // its download is in the job list already
  PathOnly,    // its path is accepted; another entry's was refused, so nothing was looked at
  Refused,     // a plain entry whose path is refused
  Resolve,     // a metafile to resolve
};

// The file table is filled on the plan's own task, in the index's order:
// filled from eight tasks it left the heap in more pieces and the
// re-verification's peak higher (memory_wine.sh weighs it). A verdict is
// kept for every entry, so it holds no more than it must (24 bytes).
struct Verdict {
  int64_t size = 0;  // AsFound and ToRead: the size and time the file was found with
  int64_t mtime = 0;
  Look look = Look::NotTaken;
};

// The look at one entry, from any of the plan's tasks. Each entry's file is
// looked at once, and read only when the state does not vouch for it: at
// once with readAtOnce, else left for read().
class EntryLook {
 public:
  EntryLook(const indexToml& index, const std::string& indexURL, const PlanFolder& folder,
            const FileTable& old, bool readAtOnce, JobList& jobs)
      : index_(index),
        indexURL_(indexURL),
        gameDir_(folder.gameDir),
        lookForFiles_(!folder.madeByThisRun),
        readAtOnce_(readAtOnce),
        folder_(folder.gameDir),
        records_(old),
        jobs_(jobs) {}

  [[nodiscard]] bool refused() const { return refused_.load(); }
  // The old table's record of the key (one of an AsRecorded verdict).
  [[nodiscard]] const stateFile* recordOf(std::string_view key) const { return records_.find(key); }

  // Decides a ToRead entry by its file's digest. Its path is made again
  // rather than kept: most entries are never read.
  void read(const IndexFile& entry, Verdict& seen) {
    const std::string target = normalTarget(plainTarget(entry));
    const std::string hashFmt = entryFormat(index_, entry);
    const std::string key = entryKey(entry);
    auto path = targetPath(gameDir_, target);  // accepted when it was looked at
    seen.look =
        path ? byDigest(entry, key, target, *path, hashFmt) : download(entry, key, target, hashFmt);
  }

  Verdict operator()(const IndexFile& entry) {
    const std::string key = entryKey(entry);
    const stateFile* recorded = records_.find(key);
    const bool unchanged = recorded != nullptr && recorded->IndexHash == entry.Hash;
    return entry.Metafile ? metafile(recorded, unchanged)
                          : plainFile(entry, key, recorded, unchanged);
  }

 private:
  static Verdict found(Look look, const FileInfo& info) {
    return Verdict{info.size, info.mtime, look};
  }
  static Verdict only(Look look) { return Verdict{0, 0, look}; }

  Verdict metafile(const stateFile* recorded, bool unchanged) {
    if (!unchanged) return only(Look::Resolve);
    bool stillRight = recorded->Target.empty();
    if (!stillRight) {
      auto path = targetPath(gameDir_, recorded->Target);
      stillRight = path && folder_.matches(*path, *recorded);
    }
    return stillRight ? only(Look::AsRecorded) : only(Look::Resolve);
  }

  Verdict plainFile(const IndexFile& entry, const std::string& key, const stateFile* recorded,
                    bool unchanged) {
    const std::string target = normalTarget(plainTarget(entry));
    // A record vouches for the file at its own target: after a new alias the
    // file at the new one is decided as if nothing were recorded.
    unchanged = unchanged && sameTarget(recorded->Target, target);
    auto path = targetPath(gameDir_, target);
    if (!path) {
      refused_.store(true, std::memory_order_relaxed);
      return only(Look::Refused);
    }
    // The run fails with a refusal: nothing more is worth reading.
    if (refused_.load(std::memory_order_relaxed)) return only(Look::PathOnly);

    if (unchanged && folder_.matches(*path, *recorded)) return only(Look::AsRecorded);
    std::optional<FileInfo> info;
    if (lookForFiles_) {
      if (auto seen = folder_.stat(*path); seen && !seen->isDir) info = *seen;
    }
    // A file outside mods/ whose index entry did not change is trusted as the
    // player or the game left it: configs survive until the pack changes them.
    const bool trusted = unchanged && !startsWith(key, "mods/");
    if (info && (trusted || entry.Preserve)) return found(Look::AsFound, *info);
    if (info && !readAtOnce_) return found(Look::ToRead, *info);
    const std::string hashFmt = entryFormat(index_, entry);
    if (!info) return only(download(entry, key, target, hashFmt));
    const Look decided = byDigest(entry, key, target, *path, hashFmt);
    return decided == Look::AsFound ? found(decided, *info) : only(decided);
  }

  // The digest of the file at path decides: right as it was found, or
  // downloaded.
  Look byDigest(const IndexFile& entry, const std::string& key, const std::string& target,
                const std::string& path, const std::string& hashFmt) {
    auto have = hashFile(hashFmt, path);
    if (have && digestMatches(*have, entry.Hash)) return Look::AsFound;
    return download(entry, key, target, hashFmt);
  }

  Look download(const IndexFile& entry, const std::string& key, const std::string& target,
                const std::string& hashFmt) {
    const job item{key, entry.Hash, target, resolveURL(indexURL_, key), hashFmt, entry.Hash};
    std::lock_guard lock(mu_);
    jobs_.push_back(item);
    return Look::Downloaded;
  }

  const indexToml& index_;
  const std::string& indexURL_;
  const std::string& gameDir_;
  const bool lookForFiles_;
  const bool readAtOnce_;
  const FolderLook folder_;
  const RecordIndex records_;
  std::atomic<bool> refused_{false};
  SlimLock mu_;  // guards jobs_ while the tasks run
  JobList& jobs_;
};

}  // namespace

Result<Plan> planSync(const ContextPtr& ctx, const indexToml& index, const std::string& indexURL,
                      const PlanFolder& folder, const FileTable& old) {
  Plan out(indexURL);
  out.jobs.reserve(index.Files.size());
  std::vector<Verdict> looks(index.Files.size());
  // When the state vouches for nothing, every file found is read, and the
  // looks share the reading tasks. Otherwise most looks end without a read,
  // and the reads of the rest follow the looks.
  const bool readAtOnce = old.empty();
  EntryLook look(index, indexURL, folder, old, readAtOnce, out.jobs);
  // With no file to look at, only paths and jobs are made, which on several
  // tasks only queue at the heap: this task makes them alone.
  const size_t lookTasks = folder.madeByThisRun ? 0 : readAtOnce ? kMetaWorkers : kLookTasks;
  runLocalWorkers(ctx, static_cast<int>(std::min(lookTasks, index.Files.size())), index.Files,
                  [&](const IndexFile& entry) {
                    looks[static_cast<size_t>(&entry - index.Files.data())] = look(entry);
                  });

  std::vector<size_t> toRead;
  for (size_t i = 0; i < looks.size(); ++i) {
    if (looks[i].look == Look::ToRead) toRead.push_back(i);
  }
  // A refused path fails the run: nothing is worth reading then.
  if (!look.refused()) {
    runLocalWorkers(ctx, static_cast<int>(std::min<size_t>(kMetaWorkers, toRead.size())), toRead,
                    [&](size_t i) { look.read(index.Files[i], looks[i]); });
  }

  for (size_t i = 0; i < index.Files.size(); ++i) {
    const IndexFile& entry = index.Files[i];
    const Verdict& seen = looks[i];
    switch (seen.look) {
      case Look::NotTaken:
        // Not looked at since the context ended; a refused path still
        // comes first.
        if (!entry.Metafile) TRY(targetPath(folder.gameDir, normalTarget(plainTarget(entry))));
        break;
      case Look::Refused:
        return targetPath(folder.gameDir, normalTarget(plainTarget(entry))).error();
      case Look::Resolve:
        out.tasks.push_back(metaTask{entryKey(entry), entry.Hash, entryFormat(index, entry)});
        break;
      case Look::AsRecorded: {
        const std::string key = entryKey(entry);
        out.files[key] = *look.recordOf(key);
        break;
      }
      case Look::AsFound:
        out.files[entryKey(entry)] =
            stateFile{entry.Hash, normalTarget(plainTarget(entry)), seen.size, seen.mtime};
        break;
      case Look::ToRead:  // not read since the context ended or a path was refused
      case Look::Downloaded:
      case Look::PathOnly:
        break;
    }
  }
  return out;
}

}  // namespace tv
