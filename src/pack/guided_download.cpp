#include "pack/guided_download.h"

#include <optional>
#include <set>
#include <utility>

#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "net/download.h"
#include "net/hash.h"
#include "pack/target.h"

namespace tv {
namespace {

// A file looked at and found to be none of the list, as it was then: it is
// read again only once it changes.
struct LookedAt {
  int64_t size = 0;
  int64_t mtime = 0;
  bool operator==(const LookedAt&) const = default;
};

// The bytes of from, in a new file at to.
Status copyFile(const std::string& from, const std::string& to) {
  File source = TRY(File::open(from, File::Mode::Read));
  File copy = TRY(File::open(to, File::Mode::ReadWriteTrunc, 0666));
  char buffer[65536];
  while (true) {
    const size_t n = TRY(source.read(buffer, sizeof buffer));
    if (n == 0) break;
    TRY(copy.writeAll(buffer, n));
  }
  TRY(copy.sync());
  return copy.close();
}

bool matches(const job& item, const std::string& path) {
  auto digest = hashFile(item.hashFmt, path);
  return digest && digestMatches(*digest, item.hash);
}

// Puts the file found at from in the place of item, through the partial file
// a download would use, and checks the copy's digest again: the browser may
// still be writing the file, or the player moving it.
Result<stateFile> placeFound(const std::string& gameDir, const job& item, const std::string& from,
                             bool inGameFolder) {
  const std::string path = TRY(targetPath(gameDir, item.target));
  if (from != path) {
    const std::string partial = partialPathFor(verifiedDownloadPath(gameDir, item.target));
    TRY(createDirs(parentPath(partial)));
    TRY(createDirs(parentPath(path)));
    if (Status copied = copyFile(from, partial); !copied) {
      (void)removePath(partial);
      return copied.error();
    }
    if (!matches(item, partial)) {
      (void)removePath(partial);
      return Error(item.target + ": файл изменился, пока его копировали");
    }
    if (Status moved = renamePath(partial, path); !moved) {
      (void)removePath(partial);
      if (moved.error().kind() == ErrorKind::FileBusy)
        return heldFileError("заменить", item.target);
      return moved.error().wrap(format("не удалось заменить %s", item.target.c_str()));
    }
    if (inGameFolder) (void)removePath(from);
  }
  const FileInfo info = TRY(statPath(path));
  return stateFile{item.indexHash, item.target, info.size, info.mtime};
}

class Watch {
 public:
  Watch(const GuidedDownload& guide, const std::string& gameDir,
        const std::vector<BlockedFile>& files)
      : gameDir_(gameDir), files_(files), waiting_(files.size(), true) {
    if (!guide.downloadsFolder.empty()) folders_.emplace_back(guide.downloadsFolder, false);
    std::set<std::string> places;
    for (const BlockedFile& file : files) {
      if (auto path = targetPath(gameDir, file.item.target); path) places.insert(parentPath(*path));
    }
    for (const std::string& place : places) folders_.emplace_back(place, true);
  }

  // One look at every folder; a file that was put in place is recorded and
  // reported. A file that cannot be placed fails the wait.
  Status look(const GuidedDownload& guide, std::map<std::string, stateFile>& placed) {
    for (const auto& [folder, inGameFolder] : folders_) {
      auto names = listFolder(folder);
      if (!names) continue;  // not made yet, or unreadable for now
      for (const std::string& name : *names) {
        const std::string path = joinPath(folder, name);
        auto info = statPath(path);
        if (!info || info->isDir) continue;
        const LookedAt now{info->size, info->mtime};
        if (auto seen = rejected_.find(path); seen != rejected_.end() && seen->second == now)
          continue;
        const std::optional<size_t> n = matchOf(path, info->size);
        if (!n) {
          rejected_[path] = now;
          continue;
        }
        const job& item = files_[*n].item;
        placed[item.key] = TRY(placeFound(gameDir_, item, path, inGameFolder));
        waiting_[*n] = false;
        --left_;
        if (guide.placed) guide.placed(*n);
      }
    }
    return {};
  }

  [[nodiscard]] bool done() const { return left_ == 0; }

 private:
  // The file still waited for whose size and digest the file at path has.
  std::optional<size_t> matchOf(const std::string& path, int64_t size) const {
    for (size_t n = 0; n < files_.size(); ++n) {
      const job& item = files_[n].item;
      if (!waiting_[n] || (item.size >= 0 && item.size != size)) continue;
      if (matches(item, path)) return n;
    }
    return std::nullopt;
  }

  const std::string gameDir_;
  const std::vector<BlockedFile>& files_;
  std::vector<std::pair<std::string, bool>> folders_;  // a folder, and whether it is the game's
  std::vector<bool> waiting_;
  size_t left_ = files_.size();
  std::map<std::string, LookedAt> rejected_;
};

}  // namespace

Status waitForBlockedFiles(const ContextPtr& ctx, const GuidedDownload& guide,
                           const std::string& gameDir, const std::vector<BlockedFile>& files,
                           std::map<std::string, stateFile>& placed) {
  if (files.empty()) return {};
  ContextPtr waiting = guide.show ? guide.show(ctx, files) : nullptr;
  if (!waiting) waiting = ctx;
  Watch folders(guide, gameDir, files);
  Status outcome;
  while (true) {
    outcome = folders.look(guide, placed);
    if (!outcome || folders.done()) break;
    if (!waiting->sleepFor(kGuidedLookEvery)) {
      if (auto why = ctx->err()) {
        outcome = *why;
      } else {
        outcome = Error(kGuidedDownloadCancelled);
      }
      break;
    }
  }
  if (guide.hide) guide.hide();
  return outcome;
}

}  // namespace tv
