#include <random>

#include "pack/jobs.h"

#include "base/file.h"
#include "base/path.h"
#include "net/safe_path.h"

namespace tv {

namespace {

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

Result<stateFile> downloadJob(const ContextPtr& ctx, const std::string& gameDir,
                              const OnBytes& onBytes, const job& item,
                              Clock::duration retryStep) {
  auto path = safeJoin(gameDir, item.target);
  if (!path) return path.error();
  if (auto made = createDirs(parentPath(*path)); !made) return made.error();

  const DownloadOptions options{onBytes, nullptr, ""};
  std::optional<Error> last;
  DownloadAdvice advice;
  for (int attempt = 0; attempt < kDownloadAttempts; ++attempt) {
    if (attempt > 0) {
      if (auto slept = ctx->sleepFor(retryWait(attempt, retryStep, advice.retryAfter)); !slept) {
        discardPartial(*path, options);
        return slept.error();
      }
    }
    advice = DownloadAdvice{};
    // An attempt after one that broke off asks only for the rest of the file.
    auto got = downloadVerified(ctx, item.url, *path, item.hashFmt, item.hash, options, &advice);
    if (got) {
      auto info = statPath(*path);
      if (!info) return info.error();
      return stateFile{item.indexHash, item.target, info->size, info->mtime};
    }
    // A download that broke off because the context ended reports the end,
    // not whatever the transfer said about it.
    if (ctx->done()) {
      discardPartial(*path, options);
      if (auto why = ctx->err()) return *why;
    }
    last = got.error();
  }
  // What the attempts kept is not left in the game folder.
  discardPartial(*path, options);
  return last->wrap(targetBaseName(item.target));
}

}  // namespace tv
