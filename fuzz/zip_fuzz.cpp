// Archives as a broken download or a hostile mirror could deliver them: the
// reader gives an error or the entries, never a crash, whatever the sizes
// and offsets claim.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "prism/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/torvelund-zip-fuzz-" + std::to_string(getpid()) + ".zip";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  auto archive = tv::ZipArchive::open(path);
  if (!archive) return 0;
  char buffer[65536];
  size_t budget = 64u << 20;  // an entry may inflate far; stop reading at some point
  for (const auto& entry : archive->entries()) {
    auto reader = archive->openEntry(entry);
    if (!reader) continue;
    while (budget > 0) {
      auto n = reader->read(buffer, sizeof buffer);
      if (!n || *n == 0) break;
      budget -= *n < budget ? *n : budget;
    }
  }
  return 0;
}
