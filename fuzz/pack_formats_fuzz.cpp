// The pack's TOML documents as a hostile site could send them. index.toml
// decoded a run of entries at a time must give exactly what the whole
// document gives: the same entries, or the same error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "pack/formats.h"

namespace {

// Runs of one entry each, so that even a short input has many cuts.
void checkIndexAgrees(std::string_view text) {
  const auto inPieces = tv::decodeIndexToml(text, 1);
  const auto whole = tv::decodeIndexTomlAtOnce(text);
  const bool same =
      inPieces.ok() == whole.ok() &&
      (whole.ok() ? *inPieces == *whole : inPieces.error().message() == whole.error().message());
  if (same) return;
  std::fprintf(stderr, "index.toml decoded in runs differs from the whole document\n");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)tv::decodePackToml(text);
  checkIndexAgrees(text);
  if (auto index = tv::decodeIndexToml(text)) {
    for (const auto& entry : index->Files) {
      (void)tv::entryKey(entry);
      (void)tv::entryFormat(*index, entry);
      (void)tv::plainTarget(entry);
    }
  }
  if (auto meta = tv::decodeMetaToml(text)) (void)tv::metaTarget("mods/x.toml", meta->Filename);
  return 0;
}
