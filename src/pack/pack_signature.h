// The check that pack.toml is the one the server's key signed, and the
// memory of the last signed pack installed, so that an older signed pack
// served again is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "net/http.h"
#include "net/signature.h"

namespace tv {

// The file in the data folder that holds the signing time of the last pack
// installed: one decimal number and a line end.
inline constexpr const char* kPackSignedFileName = "pack-signed.txt";
// Its most: 18 digits, which no signing time outgrows and no sum overflows,
// and the line end. A larger file is no record.
inline constexpr int64_t kPackSignedFileCap = 19;

struct PackTrust {
  std::vector<SigningKey> keys;  // none: packs are taken unsigned
  std::string signedFile;        // the data folder's kPackSignedFileName
};

// With keys, fetches pack.toml.sig beside pack.toml and checks it over the
// exact bytes fetched. The signing time to remember once the pack is
// installed; none without keys.
Result<std::optional<int64_t>> verifyPackSignature(const ContextPtr& ctx, const PackTrust& trust,
                                                   const std::string& packURL,
                                                   std::string_view packBytes);

// verifyPackSignature with the signature as fetched, to keep beside
// pack.toml; its document is empty without keys.
struct FetchedPackSignature {
  std::optional<int64_t> time;
  KeptDocument document;
};
Result<FetchedPackSignature> fetchPackSignature(const ContextPtr& ctx, const PackTrust& trust,
                                                const std::string& packURL,
                                                std::string_view packBytes);

// The check of one signature text, without the network.
Result<int64_t> checkPackSignature(const PackTrust& trust, std::string_view packBytes,
                                   std::string_view sigText);

// Records the signing time of a pack just installed; the record only moves
// forward. Without a time nothing happens.
void rememberPackSigned(const PackTrust& trust, std::optional<int64_t> time);

// The recorded time; none when nothing was recorded or the file is unreadable.
std::optional<int64_t> lastPackSigned(const std::string& signedFile);

}  // namespace tv
