#include "prism/install.h"

#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "net/download.h"
#include "net/hash.h"

namespace tv {

namespace {

constexpr const char* kDownloadPhase = "Скачиваю Prism Launcher 12.0.0…";
constexpr const char* kUnpackPhase = "Распаковываю Prism Launcher…";

void report(const ProgressFn& progress, const Progress& p) {
  if (progress) progress(p);
}

// 64 hexadecimal digits; a build made without the setting has none.
bool isSHA256(const std::string& digest) {
  return digest.size() == 64 &&
         digest.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

bool cachedArchiveMatches(const std::string& archive, const std::string& sha256) {
  auto digest = hashFile("sha256", archive);
  return digest && digest->size() == 64 && digestMatches(*digest, sha256);
}

}  // namespace

bool prismInstalled(const Paths& paths) {
  auto marker = readFileUpTo(joinPath(paths.Prism, kPrismMarkerName), kPrismMarkerCap);
  if (!marker) return false;
  if (!statPath(paths.prismExe())) return false;
  return trimSpace(*marker) == kPrismVersion;
}

Status EnsurePrism(const ContextPtr& ctx, const PrismSource& source, const ProgressFn& progress,
                   const Paths& paths) {
  if (prismInstalled(paths)) return {};
  // Without the digest no archive could pass its test: said once, before a
  // download that could only be thrown away.
  if (!isSHA256(source.SHA256)) {
    return Error(
        "в этой сборке лаунчера не указан хеш архива Prism Launcher, поэтому Prism "
        "установить нельзя: скачайте лаунчер с сайта сервера заново");
  }
  TRY(createDirs(paths.Root));
  const std::string archive = joinPath(paths.Root, kPrismArchiveName);

  if (!cachedArchiveMatches(archive, source.SHA256)) {
    // The archive's length from the response, when it tells one, is what
    // the bar fills to: an archive from another address than the built-in
    // one has another size.
    ByteCounter counter = reportDownloadBytes(progress, kDownloadPhase, kPrismArchiveSize);
    // A partial archive from an earlier start is continued, not fetched
    // again: on a slow link the archive may take more than one sitting. The
    // bar then starts where that start left off.
    DownloadOptions options;
    options.onBytes = counter.onBytes;
    options.onResumed = counter.onBytes;
    options.onLength = counter.onLength;
    TRY_WRAP(downloadVerified(ctx, source.URL, archive, "sha256", source.SHA256, options),
             "Prism Launcher");
  }

  Progress unpacking;
  unpacking.Phase = kUnpackPhase;
  report(progress, unpacking);
  TRY_WRAP(unzipTo(archive, paths.Prism), "распаковка Prism");

  if (!pathExists(paths.prismExe())) return Error("в архиве Prism нет prismlauncher.exe");
  (void)removePath(archive);  // a leftover archive only costs disk space
  return writeFile(joinPath(paths.Prism, kPrismMarkerName), kPrismVersion, 0644);
}

}  // namespace tv
