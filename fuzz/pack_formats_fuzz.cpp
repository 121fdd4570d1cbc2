// The pack's TOML documents as a hostile site could send them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pack/formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)tv::decodePackToml(text);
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
