// pack.toml.sig, launcher.json's signature member and key texts as a lying
// server (or a broken build setting) could hold them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/base64.h"
#include "net/signature.h"
#include "net/signed_documents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)tv::parsePackSignature(bytes);
  (void)tv::parseReleaseSignature(bytes);
  (void)tv::parseSigningKeys(bytes);
  if (auto decoded = tv::base64Decode(bytes)) {
    if (tv::base64Encode(*decoded) != bytes) __builtin_trap();  // only the canonical form decodes
  }
  return 0;
}
