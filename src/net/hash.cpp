/*
 * Picks a digest by its lower-cased name and runs it over bytes in memory or over a file. Both
 * ways keep one order: feed everything, ask wantsSecondPass, feed the same bytes again if it says
 * so, and only then take hexDigest. An unknown name ends in an error before a file is opened.
 */
#include "net/hash.h"

#include <algorithm>

#include "base/file.h"
#include "base/text.h"
#include "net/hash_engine.h"
#include "net/murmur2.h"

namespace tv {

Result<std::unique_ptr<Hasher>> newHasher(std::string_view name) {
  std::string lower = lowerASCII(name);
  if (lower == "sha1") return newPlatformHasher(HashFormat::SHA1);
  if (lower == "sha256") return newPlatformHasher(HashFormat::SHA256);
  if (lower == "sha512") return newPlatformHasher(HashFormat::SHA512);
  if (lower == "md5") return newPlatformHasher(HashFormat::MD5);
  if (lower == "murmur2") return newMurmur2Hasher();
  return Error("неизвестный формат хеша " + quote(name));
}

Result<std::string> hashBytes(std::string_view name, std::string_view data) {
  const std::unique_ptr<Hasher> hasher = TRY(newHasher(name));
  hasher->update(data.data(), data.size());
  if (hasher->wantsSecondPass()) hasher->update(data.data(), data.size());
  return hasher->hexDigest();
}

Result<std::string> hashFile(std::string_view name, const std::string& path) {
  const std::unique_ptr<Hasher> hasher = TRY(newHasher(name));
  File file = TRY(File::open(path, File::Mode::Read));
  std::string buffer(65536, '\0');
  for (;;) {
    const size_t n = TRY(file.read(buffer.data(), buffer.size()));
    if (n == 0) break;
    hasher->update(buffer.data(), n);
  }
  // The loop above has left the file's position at its end, so the second pass reads by offsets
  // instead of going on with read.
  if (hasher->wantsSecondPass()) TRY(feedFile(*hasher, file));
  return hasher->hexDigest();
}

Status feedFile(Hasher& hasher, const File& file) {
  const uint64_t size = TRY(file.size());
  std::string buffer(65536, '\0');
  for (uint64_t at = 0; at < size;) {
    // The last piece is cut to what remains: 100000 bytes go as 65536 and then 34464.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - at));
    TRY(file.readAt(at, buffer.data(), n));
    hasher.update(buffer.data(), n);
    at += n;
  }
  return {};
}

bool digestMatches(std::string_view computed, std::string_view want) {
  return equalFoldASCII(computed, want);
}

}  // namespace tv
