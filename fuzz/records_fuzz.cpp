// The site's JSON records as a lying server could send them.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "net/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tv::ServerInfo info;
  tv::ServerStatus status;
  tv::launcherManifest manifest;
  // Both news decoders write to this one vector, so decodeNewsObject starts with whatever
  // decodeJSON left in it. Results are dropped: a rejected input is as good an outcome as a
  // decoded one.
  std::vector<tv::NewsItem> news;
  (void)tv::decodeJSON(bytes, info);
  (void)tv::decodeJSON(bytes, status);
  (void)tv::decodeJSON(bytes, manifest);
  (void)tv::decodeJSON(bytes, news);
  (void)tv::decodeNewsObject(bytes, news);
  return 0;
}
