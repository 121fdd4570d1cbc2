#include "pack/jobs.h"

#include "base/file.h"
#include "base/path.h"
#include "net/safe_path.h"

namespace tv {

std::string targetBaseName(std::string_view target) {
  if (target.empty()) return ".";
  const size_t slash = target.rfind('/');
  return std::string(slash == std::string_view::npos ? target : target.substr(slash + 1));
}

Result<stateFile> downloadJob(const ContextPtr& ctx, const std::string& gameDir,
                              const OnBytes& onBytes, const job& item,
                              Clock::duration retryStep, const RetryFn& onRetry) {
  auto path = safeJoin(gameDir, item.target);
  if (!path) return path.error();
  if (auto made = createDirs(parentPath(*path)); !made) return made.error();

  std::optional<Error> last;
  for (int attempt = 0; attempt < kDownloadAttempts; ++attempt) {
    if (attempt > 0) {
      if (auto slept = ctx->sleepFor(attempt * retryStep); !slept) return slept.error();
    }
    auto got = downloadVerified(ctx, item.url, *path, item.hashFmt, onBytes, item.hash);
    if (got) {
      auto info = statPath(*path);
      if (!info) return info.error();
      return stateFile{item.indexHash, item.target, info->size, info->mtime};
    }
    // A download that broke off because the context ended reports the end,
    // not whatever the transfer said about it.
    if (ctx->done()) {
      if (auto why = ctx->err()) return *why;
    }
    last = got.error();
    if (onRetry && attempt + 1 < kDownloadAttempts) onRetry(item.target, attempt + 2, *last);
  }
  return last->wrap(targetBaseName(item.target));
}

}  // namespace tv
