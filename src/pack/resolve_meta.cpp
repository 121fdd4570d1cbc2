#include "pack/resolve_meta.h"

#include <optional>

#include "base/file.h"
#include "base/text.h"
#include "net/hash.h"
#include "net/http.h"
#include "net/url.h"
#include "pack/formats.h"
#include "pack/target.h"

namespace tv {
namespace {

// The mod as the choice screen shows it, when its metafile makes it optional.
std::optional<OptionalMod> optionalModOf(const metaToml& meta) {
  if (!meta.Option.Optional) return std::nullopt;
  return OptionalMod{meta.Name.empty() ? meta.Filename : meta.Name, meta.Option.Description,
                     meta.Option.Default};
}

}  // namespace

Result<MetaOutcome> resolveMeta(const ContextPtr& ctx, const std::string& indexURL,
                                const std::string& gameDir, const metaTask& task,
                                bool gameDirMadeByThisRun) {
  const std::string bytes = TRY(fetchBytes(ctx, resolveURL(indexURL, task.key), kMiB));

  auto digest = hashBytes(task.hashFmt, bytes);
  if (!digest || !digestMatches(*digest, task.hash))
    return Error(format("%s: хеш не совпал", task.key.c_str())).because(Reason::Damaged);

  const metaToml meta = TRY_WRAP(decodeMetaToml(bytes), task.key);

  // A server-only mod installs nothing, optional or not: there is no choice to offer.
  if (equalFoldASCII(meta.Side, "server"))
    return MetaOutcome{std::nullopt, stateFile{task.hash, "", 0, 0}, std::nullopt};

  // A file from CurseForge is named by its id; its address is asked for
  // later, for the files that need a download only.
  if (!meta.namesASource()) return Error(format("%s: нет ссылки на скачивание", task.key.c_str()));
  const std::string& name = meta.Filename;
  if (name.empty() || name.find_first_of("/\\:") != std::string::npos)
    return Error(format("%s: плохое имя файла", task.key.c_str()));

  const std::string target = metaTarget(task.key, name);
  const std::string path = TRY(targetPath(gameDir, target));

  // A file already in place with the right digest needs no download, even
  // when the state knew nothing of it.
  std::optional<FileInfo> info;
  if (!gameDirMadeByThisRun) {
    if (auto seen = statPath(path); seen && !seen->isDir) info = *seen;
  }
  if (info) {
    auto have = hashFile(meta.Download.HashFormat, path);
    if (have && digestMatches(*have, meta.Download.Hash))
      return MetaOutcome{std::nullopt, stateFile{task.hash, target, info->size, info->mtime},
                         optionalModOf(meta)};
  }

  job download{task.key,          task.hash, target, meta.Download.URL, meta.Download.HashFormat,
               meta.Download.Hash};
  if (meta.fromCurseForge()) {
    download.url.clear();
    download.curseforgeFile = meta.Update.CurseForge.FileID;
  }
  return MetaOutcome{std::move(download), std::nullopt, optionalModOf(meta)};
}

}  // namespace tv
