/*
 * Brings the stale digests of a surveyed pack up to date, working from the texts and digests the
 * survey holds rather than reading the files again. New entry hashes go into index.toml's text
 * first, because pack.toml's hash is taken over that result. Each rewritten text is decoded and
 * compared with the old document before either file is written.
 */
#include "pack_refresh.h"

#include <string>
#include <vector>

#include "base/file.h"
#include "hash_rewrite.h"
#include "net/hash.h"
#include "pack/formats.h"

namespace tv::sign {
namespace {

constexpr const char* kNotRewritten = "не удалось переписать хеши";

// index.toml's new text decodes as the old one with the new hashes.
Status sameIndexBut(const indexToml& old, const std::vector<std::string>& hashes,
                    std::string_view text) {
  // The expected index is the old one with the new hashes put in, so a difference in any compared
  // field, not just a hash, refuses the text.
  indexToml want = old;
  for (size_t i = 0; i < hashes.size(); ++i) {
    if (!hashes[i].empty()) want.Files[i].Hash = hashes[i];
  }
  Result<indexToml> got = decodeIndexToml(text);
  if (!got || *got != want) return Error(std::string("index.toml: ") + kNotRewritten);
  return {};
}

// pack.toml's new text decodes as the old one with the new index hash.
Status samePackBut(const packToml& old, const std::string& hash, std::string_view text) {
  Result<packToml> got = decodePackToml(text);
  if (!got || got->Name != old.Name || got->Version != old.Version ||
      got->Versions != old.Versions || got->Index.File != old.Index.File ||
      got->Index.HashFormat != old.Index.HashFormat || got->Index.Hash != hash)
    return Error(std::string("pack.toml: ") + kNotRewritten);
  return {};
}

}  // namespace

Result<RefreshedPack> refreshPack(const PackSurvey& survey) {
  // This also guarantees that every entry has a digest: the survey leaves a slot empty only where
  // it recorded a fault.
  if (!survey.onlyStale()) return Error("в сборке ошибки, которых обновление хешей не исправит");
  RefreshedPack done;

  // An empty string tells withEntryHashes to leave that entry alone. With three entries and only
  // the second stale, the list is empty, digest, empty.
  std::vector<std::string> hashes(survey.index.Files.size());
  for (size_t i = 0; i < hashes.size(); ++i) {
    if (!digestMatches(survey.entryDigests[i], survey.index.Files[i].Hash)) {
      hashes[i] = survey.entryDigests[i];
      ++done.entries;
    }
  }
  std::string indexText = survey.indexText;
  if (done.entries > 0) {
    indexText = TRY(withEntryHashes(survey.indexText, hashes));
    TRY(sameIndexBut(survey.index, hashes, indexText));
  }

  // The digest is taken over the new index text; hashing survey.indexText would leave pack.toml
  // stale as soon as an entry changed.
  const std::string indexHash = TRY(hashBytes(survey.pack.Index.HashFormat, indexText));
  std::string packText = survey.packText;
  if (!digestMatches(indexHash, survey.pack.Index.Hash)) {
    packText = TRY(withIndexHash(survey.packText, indexHash));
    TRY(samePackBut(survey.pack, indexHash, packText));
    done.pack = true;
  }

  // Both texts are ready and checked by now, so an error in any step above leaves both files
  // untouched.
  if (done.entries > 0) TRY(writeFileAtomic(survey.indexPath, indexText));
  if (done.pack) TRY(writeFileAtomic(survey.packPath, packText));
  return done;
}

}  // namespace tv::sign
