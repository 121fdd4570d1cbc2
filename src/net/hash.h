// Digests in the pack's formats: "sha1", "sha256", "sha512" (names matched
// after lower-casing), as lower-case hex.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tv {

class Hasher {
 public:
  virtual ~Hasher() = default;
  virtual void update(const void* data, size_t size) = 0;
  // Lower-case hex of the digest of everything fed so far.
  virtual std::string hexDigest() = 0;
};

// "неизвестный формат хеша %q" for any other name.
Result<std::unique_ptr<Hasher>> newHasher(std::string_view name);
Result<std::string> hashBytes(std::string_view name, std::string_view data);
Result<std::string> hashFile(std::string_view name, const std::string& path);

// An expected digest against a computed one: letter case ignored, nothing trimmed.
bool digestMatches(std::string_view computed, std::string_view want);

}  // namespace tv
