/*
 * Reads a pack's two documents and checks every index entry against the file beside it, collecting
 * what is wrong. surveyPack returns an error only when pack.toml or index.toml cannot be read or
 * decoded, or no index is named; other problems become findings, so one run reports them across
 * all entries. A finding is either stale, meaning a digest that differs, or a fault that new
 * digests cannot cure. The texts and computed digests stay in the survey for later steps to use.
 */
#include "pack_survey.h"

#include <cstdint>
#include <optional>

#include "base/file.h"
#include "base/path.h"
#include "base/safe_path.h"
#include "base/text.h"
#include "net/hash.h"
#include "net/http.h"

namespace tv::sign {
namespace {

// The launcher's caps: it reads no more of each document than this.
constexpr int64_t kPackTomlCap = kMiB;
constexpr int64_t kIndexTomlCap = 32 * kMiB;
constexpr int64_t kMetafileCap = kMiB;

// The file's bytes, refused as the launcher refuses a document over its cap.
Result<std::string> readDocument(const std::string& path, const std::string& name, int64_t cap) {
  // The size is checked before reading, so a file over the cap is refused without being loaded. A
  // file of exactly cap bytes passes.
  const FileInfo info = TRY_WRAP(statPath(path), name);
  if (info.isDir) return Error(name + ": это папка, а не файл");
  if (info.size > cap)
    return Error(format("%s больше %lld МБ", name.c_str(), static_cast<long long>(cap / kMiB)));
  return TRY_WRAP(readFile(path), name);
}

std::string digestDiffers(const std::string& file, const char* recordedIn,
                          const std::string& recorded, const std::string& actual) {
  return format("%s: хеш не совпал: в %s %s, у файла %s", file.c_str(), recordedIn,
                quote(recorded).c_str(), quote(actual).c_str());
}

// What the launcher refuses in a metafile it has decoded; a server-only
// file is never installed, so it needs neither.
std::optional<std::string> metaFault(const std::string& key, const metaToml& meta) {
  if (equalFoldASCII(meta.Side, "server")) return std::nullopt;
  if (!meta.namesASource()) return key + ": нет ссылки на скачивание";
  // The name must be a bare file name: "mods/a.jar" and "C:a.jar" are both refused.
  if (meta.Filename.empty() || meta.Filename.find_first_of("/\\:") != std::string::npos)
    return key + ": плохое имя файла";
  return std::nullopt;
}

// Writes into a survey it does not own, which must outlive it. Both documents must be decoded and
// entryDigests sized before its checks run.
class Surveyor {
 public:
  explicit Surveyor(PackSurvey& survey) : s_(survey) {}

  void index() {
    Result<std::string> digest = hashBytes(s_.pack.Index.HashFormat, s_.indexText);
    // A digest that cannot be computed is a fault, not staleness, since a refresh would need the
    // same computation.
    if (!digest) return fault("pack.toml: index: " + digest.error().message());
    if (!digestMatches(*digest, s_.pack.Index.Hash))
      stale(digestDiffers("index.toml", "pack.toml", s_.pack.Index.Hash, *digest));
  }

  // Each "return fault(...)" records the finding and ends the check of this entry only; the caller
  // goes on with the next one.
  void entry(size_t i) {
    const IndexFile& entry = s_.index.Files[i];
    const std::string key = entryKey(entry);
    // Entries are resolved against the folder of index.toml, which need not be that of pack.toml.
    Result<std::string> path = safeJoin(parentPath(s_.indexPath), key);
    if (!path) return fault(path.error().message());
    if (!pathExists(*path)) return fault(key + ": файла нет рядом с index.toml");

    // A metafile is read once, so the bytes hashed are the same bytes decoded below. Other files
    // are hashed from disk and not held here.
    std::optional<std::string> metaText;
    if (entry.Metafile) {
      Result<std::string> text = readDocument(*path, key, kMetafileCap);
      if (!text) return fault(text.error().message());
      metaText = std::move(*text);
    } else if (Result<FileInfo> info = statPath(*path); info && info->isDir) {
      return fault(key + ": это папка, а не файл");
    }
    const std::string hashFormat = entryFormat(s_.index, entry);
    Result<std::string> digest =
        metaText ? hashBytes(hashFormat, *metaText) : hashFile(hashFormat, *path);
    if (!digest) return fault(key + ": " + digest.error().message());
    // The digest is stored even when it matches, as refreshPack compares every slot again. An
    // entry that returned earlier keeps an empty one.
    s_.entryDigests[i] = *digest;
    if (!digestMatches(*digest, entry.Hash))
      stale(digestDiffers(key, "index.toml", entry.Hash, *digest));

    // A stale metafile is still decoded, so one entry can give both a stale finding and a fault,
    // and the fault then blocks a refresh.
    if (metaText) {
      Result<metaToml> meta = decodeMetaToml(*metaText);
      if (!meta) return fault(key + ": " + meta.error().message());
      if (auto refused = metaFault(key, *meta)) fault(*refused);
    }
  }

 private:
  void fault(std::string text) { s_.findings.push_back({std::move(text), false}); }
  void stale(std::string text) { s_.findings.push_back({std::move(text), true}); }

  PackSurvey& s_;
};

}  // namespace

// Also true when there are no findings, so a caller that must tell a clean pack from a stale one
// has to ask clean() as well.
bool PackSurvey::onlyStale() const {
  for (const PackFinding& finding : findings) {
    if (!finding.stale) return false;
  }
  return true;
}

Result<PackSurvey> surveyPack(const std::string& packPath) {
  PackSurvey s;
  s.packPath = packPath;
  s.packText = TRY(readDocument(packPath, "pack.toml", kPackTomlCap));
  s.pack = TRY_WRAP(decodePackToml(s.packText), "pack.toml");
  if (s.pack.Index.File.empty()) return Error("pack.toml: нет index");
  s.indexPath = joinPath(parentPath(packPath), s.pack.Index.File);
  s.indexText = TRY(readDocument(s.indexPath, "index.toml", kIndexTomlCap));
  s.index = TRY_WRAP(decodeIndexToml(s.indexText), "index.toml");
  // One slot per entry, in the order of Files; entry(i) assigns by index and does not grow the
  // list.
  s.entryDigests.resize(s.index.Files.size());

  Surveyor surveyor(s);
  surveyor.index();
  for (size_t i = 0; i < s.index.Files.size(); ++i) surveyor.entry(i);
  return s;
}

}  // namespace tv::sign
