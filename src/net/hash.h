// Digests in the pack's formats: "sha1", "sha256", "sha512" and "md5" as
// lower-case hex, and "murmur2" (CurseForge's fingerprint) as a decimal
// number; names are matched after lower-casing.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/file.h"

namespace tv {

class Hasher {
 public:
  virtual ~Hasher() = default;
  virtual void update(const void* data, size_t size) = 0;
  // The text of the digest of everything fed so far: lower-case hex, or the
  // decimal number of murmur2.
  virtual std::string hexDigest() = 0;
  // A format whose digest needs the whole input before it can begin
  // (murmur2 starts from the input's length) takes the input twice: once
  // the whole input has been fed, this is true once, and the caller feeds
  // the same bytes again from their start. Until then hexDigest means
  // nothing for such a format.
  virtual bool wantsSecondPass() { return false; }
};

// "неизвестный формат хеша %q" for any other name.
Result<std::unique_ptr<Hasher>> newHasher(std::string_view name);
Result<std::string> hashBytes(std::string_view name, std::string_view data);
Result<std::string> hashFile(std::string_view name, const std::string& path);
// Feeds an open file's whole content to the hasher from its start, by
// offsets, so the file's own position stays where it was.
Status feedFile(Hasher& hasher, const File& file);

// An expected digest against a computed one: letter case ignored, nothing trimmed.
bool digestMatches(std::string_view computed, std::string_view want);

}  // namespace tv
