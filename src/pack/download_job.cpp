#include "pack/download_job.h"

#include <random>

#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "net/hash.h"
#include "pack/curseforge_files.h"
#include "pack/target.h"

namespace tv {
namespace {

// A pack's files are mostly small; only a cut in a larger one is continued.
constexpr int64_t kWorthContinuing = int64_t{256} << 10;

// A download verified in an earlier run whose move into place was refused
// (the game held the target): its bytes are used again, not fetched again.
bool verifiedBefore(const std::string& verified, const job& item) {
  auto info = statPath(verified);
  if (!info || info->isDir) return false;
  auto digest = hashFile(item.hashFmt, verified);
  return digest && digestMatches(*digest, item.hash);
}

// Up to a quarter more than the wait itself, so that the many players a
// failing server cut off at once do not all return at the same moment.
Clock::duration withJitter(Clock::duration wait) {
  if (wait <= Clock::duration::zero()) return wait;
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<Clock::rep> extra(0, wait.count() / 4);
  return wait + Clock::duration(extra(random));
}

}  // namespace

std::string targetBaseName(std::string_view target) {
  if (target.empty()) return ".";
  const size_t slash = target.rfind('/');
  return std::string(slash == std::string_view::npos ? target : target.substr(slash + 1));
}

Clock::duration retryWait(int attempt, Clock::duration retryStep,
                          std::optional<Clock::duration> serverWait) {
  Clock::duration wait = attempt * retryStep;
  if (serverWait) wait = std::min<Clock::duration>(*serverWait, kServerWaitSteps * retryStep);
  return withJitter(wait);
}

namespace {

// Up to kDownloadAttempts tries; an attempt after one that broke off asks
// only for the rest of the file. What the attempts kept is not left behind
// when they all fail. On success the verified bytes lie at
// partialPathFor(verified), and fetched holds them open when this call wrote
// them.
Status fetchVerified(const ContextPtr& ctx, const OnBytes& onBytes, const OnLength& onLength,
                     const job& item, const std::string& verified, bool keptBefore,
                     Clock::duration retryStep, uint64_t diskReserve, const RetryFn& onRetry,
                     const CurseForgeFiles* curseforge, File& fetched, int& lastStatus) {
  DownloadOptions options;
  if (item.curseforgeFile != 0 && curseforge) options.scoped = curseforge->downloadHeader();
  options.expectedSize = item.size;
  options.verifiedFile = &fetched;
  options.onBytes = onBytes;
  options.onLength = onLength;
  options.reserve = diskReserve;
  options.resumeFrom = kWorthContinuing;
  options.leaveAtPartPath = true;
  Status last;  // the failure of the latest attempt
  DownloadAdvice advice;
  for (int attempt = 0; attempt < kDownloadAttempts; ++attempt) {
    if (attempt > 0) {
      if (auto slept = ctx->sleepFor(retryWait(attempt, retryStep, advice.retryAfter)); !slept) {
        discardPartial(verified, options);
        return slept.error();
      }
    }
    advice = DownloadAdvice{};
    // Only this call's own attempts can have kept something since the phase began.
    options.nothingKept = attempt == 0 && !keptBefore;
    auto got = downloadVerified(ctx, item.url, verified, item.hashFmt, item.hash, options, &advice);
    if (got) return {};
    lastStatus = advice.status;
    // A download that broke off because the context ended reports the end,
    // not whatever the transfer said about it.
    if (ctx->done()) {
      discardPartial(verified, options);
      if (auto why = ctx->err()) return *why;
    }
    // A full drive stays full: no attempt more.
    if (got.error().kind() == ErrorKind::DiskFull) {
      discardPartial(verified, options);
      return got.error().wrap(targetBaseName(item.target));
    }
    last = got;
    if (onRetry && attempt + 1 < kDownloadAttempts) onRetry(item.target, attempt + 2, got.error());
  }
  discardPartial(verified, options);
  return last.error().wrap(targetBaseName(item.target));
}

// A kept CurseForge address that the host no longer serves: moved, or its
// signed link expired.
bool addressGone(const job& item, int status) {
  return item.curseforgeFile != 0 && item.keptAddress &&
         (status == 401 || status == 403 || status == 404);
}

Status ensureFolder(DownloadFolders* folders, const std::string& folder) {
  return folders ? folders->ensure(folder) : createDirs(folder);
}

}  // namespace

DownloadFolders::DownloadFolders(const std::string& gameDir) {
  const std::string partial = joinPath(gameDir, kPartialFolderName);
  auto names = listFolder(partial);
  if (names) {
    leftovers_.emplace(names->begin(), names->end());
  } else if (!pathExists(partial)) {
    leftovers_.emplace();
  }
}

Status DownloadFolders::ensure(const std::string& folder) {
  {
    std::lock_guard lock(mu_);
    if (made_.count(folder) != 0) return {};
  }
  TRY(createDirs(folder));
  std::lock_guard lock(mu_);
  made_.insert(folder);
  return {};
}

bool DownloadFolders::keptBefore(const std::string& verifiedPath) const {
  if (!leftovers_) return true;
  // The verified file's name starts the names of its partial file and record.
  const std::string name = baseName(verifiedPath);
  auto next = leftovers_->lower_bound(name);
  return next != leftovers_->end() && startsWith(*next, name);
}

Result<stateFile> downloadJob(const ContextPtr& ctx, const std::string& gameDir,
                              const OnBytes& onBytes, const job& item, Clock::duration retryStep,
                              uint64_t diskReserve, const RetryFn& onRetry,
                              DownloadFolders* folders, CurseForgeFiles* curseforge,
                              const OnLength& onLength) {
  const std::string path = TRY(targetPath(gameDir, item.target));
  TRY(ensureFolder(folders, parentPath(path)));

  // The body goes to a file of the launcher's own folder first, so that no
  // name a pack holds can meet it; only the move of a verified file touches
  // the target.
  const std::string verified = verifiedDownloadPath(gameDir, item.target);
  TRY(ensureFolder(folders, parentPath(verified)));
  const bool kept = !folders || folders->keptBefore(verified);
  // What goes over the target: the verified file of an earlier run, or this
  // run's download, verified where it was written.
  std::string placed = verified;
  File fetched;  // this run's download, still open, moved through its handle
  if (!kept || !verifiedBefore(verified, item)) {
    placed = partialPathFor(verified);
    int lastStatus = 0;
    Status got = fetchVerified(ctx, onBytes, onLength, item, verified, kept, retryStep, diskReserve,
                               onRetry, curseforge, fetched, lastStatus);
    // Once, with the address CurseForge gives now.
    if (!got && curseforge && addressGone(item, lastStatus) && !ctx->done()) {
      const job fresh = TRY(curseforge->renewed(ctx, item));
      got = fetchVerified(ctx, onBytes, onLength, fresh, verified, false, retryStep, diskReserve,
                          onRetry, curseforge, fetched, lastStatus);
    }
    TRY(got);
  }
  // A refused move keeps the verified bytes for the next run, under the name
  // it looks for; the download itself was never the problem, so it is not
  // repeated.
  if (auto moved = fetched.isOpen() ? fetched.moveTo(path) : renamePath(placed, path); !moved) {
    if (placed != verified && !renamePath(placed, verified)) discardPartial(verified);
    if (moved.error().kind() == ErrorKind::FileBusy) return heldFileError("заменить", item.target);
    if (auto there = statPath(path); there && there->isDir) {
      return Error(
          format("не удалось заменить %s: на его месте папка. Уберите её и нажмите «Повторить»",
                 item.target.c_str()));
    }
    return moved.error().wrap(format("не удалось заменить %s", item.target.c_str()));
  }
  const FileInfo info = TRY(statPath(path));
  return stateFile{item.indexHash, item.target, info.size, info.mtime};
}

}  // namespace tv
