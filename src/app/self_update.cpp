#include "app/self_update.h"

#include <chrono>
#include <cstdint>
#include <limits>

#include "base/file.h"
#include "base/log.h"
#include "base/process.h"
#include "base/text.h"
#include "base/version.h"
#include "net/download.h"
#include "net/hash.h"
#include "net/records.h"
#include "net/signed_documents.h"
#include "net/url.h"

namespace tv {

namespace {

constexpr auto kManifestDeadline = std::chrono::seconds(15);

// A part's integer value: an optional sign and decimal digits, anything else
// (or a value out of range) counting as 0.
int64_t versionPart(std::string_view part) {
  bool negative = false;
  if (!part.empty() && (part[0] == '+' || part[0] == '-')) {
    negative = part[0] == '-';
    part.remove_prefix(1);
  }
  if (part.empty()) return 0;
  int64_t value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return 0;
    int digit = c - '0';
    if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

// The running executable with its links resolved; the unresolved path when
// resolving fails, since that still names the running file.
Result<std::string> runningExecutable() {
  Result<std::string> path = executablePath();
  if (!path) return path.error();
  Result<std::string> resolved = resolveLinks(*path);
  if (!resolved) return *path;
  return *resolved;
}

}  // namespace

bool versionLess(std::string_view a, std::string_view b) {
  std::vector<std::string> as = split(a, '.');
  std::vector<std::string> bs = split(b, '.');
  for (size_t i = 0; i < as.size() || i < bs.size(); ++i) {
    int64_t x = i < as.size() ? versionPart(as[i]) : 0;
    int64_t y = i < bs.size() ? versionPart(bs[i]) : 0;
    if (x != y) return x < y;
  }
  return false;
}

Status checkManifestSignature(const launcherManifest& manifest,
                              const std::vector<SigningKey>& keys) {
  if (manifest.Signature.empty()) return Error("launcher.json: нет подписи, обновление отклонено");
  Result<std::string> signature = parseReleaseSignature(manifest.Signature);
  if (!signature)
    return Error("launcher.json: " + signature.error().message() + ", обновление отклонено");
  if (!signedByAny(keys, releaseSignedMessage(manifest.Version, manifest.SHA256, manifest.Size),
                   *signature)) {
    return Error(
        "launcher.json: подпись не подходит (запись изменена или подписана чужим ключом), "
        "обновление "
        "отклонено");
  }
  return {};
}

Result<std::string> SelfUpdate(const ContextPtr& ctx, const std::string& site,
                               const std::vector<SigningKey>& keys, const ProgressFn& progress) {
  return selfUpdateAt(ctx, site, "", keys, progress);
}

Result<std::string> selfUpdateAt(const ContextPtr& ctx, const std::string& site,
                                 const std::string& exe, const std::vector<SigningKey>& keys,
                                 const ProgressFn& progress, KeptDocuments* kept) {
  const std::string manifestURL = site + "/download/launcher.json";
  launcherManifest manifest;
  {
    const ScopedContext manifestCtx(Context::withTimeout(ctx, kManifestDeadline));
    Status read = getJSON(manifestCtx.get(), manifestURL, manifest, kept);
    // An unreadable manifest only means there is no update to make.
    if (!read) return std::string();
  }
  if (manifest.Version.empty() || !versionLess(launcherVersion, manifest.Version))
    return std::string();
  if (manifest.SHA256.empty() || manifest.URL.empty())
    return Error("launcher.json: нет url/sha256");
  if (!keys.empty()) {
    if (Status trusted = checkManifestSignature(manifest, keys); !trusted) return trusted.error();
  }

  std::string target = exe;
  if (target.empty()) {
    Result<std::string> running = runningExecutable();
    if (!running) return running.error();
    target = *running;
  }
  const std::string fresh = target + ".new";

  // A site that announces a new version but serves the build that runs
  // would otherwise have it downloaded, swapped in and restarted forever.
  if (Result<std::string> running = hashFile("sha256", target);
      running && digestMatches(*running, manifest.SHA256)) {
    logf("самообновление: версия %s на сайте — та же сборка, что запущена, обновлять нечего",
         manifest.Version.c_str());
    return std::string();
  }

  const std::string phase = format("Обновляю лаунчер до %s…", manifest.Version.c_str());
  // A manifest without a size leaves the total to the response's length.
  ByteCounter counter = reportDownloadBytes(progress, phase, manifest.Size);
  DownloadOptions options;
  options.onBytes = counter.onBytes;
  options.onResumed = counter.onBytes;
  options.onLength = counter.onLength;
  // The download runs under the caller's context: the manifest's deadline
  // would cut a slow but healthy download.
  const std::string url = resolveURL(manifestURL, manifest.URL);
  if (Status got = downloadVerified(ctx, url, fresh, "sha256", manifest.SHA256, options); !got) {
    return got.error();
  }
  // The signed size is part of what the key vouches for.
  if (!keys.empty()) {
    Result<FileInfo> info = statPath(fresh);
    if (!info || info->size != manifest.Size) {
      (void)removePath(fresh);
      return Error("launcher.json: размер файла не совпал с подписанным, обновление отклонено");
    }
  }

  if (Status swapped = replaceExecutable(target); !swapped) return swapped.error();
  return target;
}

Status replaceExecutable(const std::string& exe) {
  const std::string fresh = exe + ".new";
  const std::string old = exe + ".old";
  copyPermissions(exe, fresh);
  (void)removePath(old);
  if (Status moved = renamePath(exe, old); !moved) {
    (void)removePath(fresh);
    return moved;
  }
  if (Status moved = renamePath(fresh, exe); !moved) {
    (void)renamePath(old, exe);
    return moved;
  }
  return {};
}

void cleanupOldExe() {
  Result<std::string> path = executablePath();
  if (path) cleanupOldExeAt(*path);
}

void cleanupOldExeAt(const std::string& exe) {
  // The swap put the old file beside the link's target, not beside the link.
  Result<std::string> resolved = resolveLinks(exe);
  (void)removePath((resolved ? *resolved : exe) + ".old");
}

}  // namespace tv
