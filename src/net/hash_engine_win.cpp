// Digests through Windows CNG (BCrypt).
#include <windows.h>
#include <bcrypt.h>

#include <cstdlib>
#include <vector>

#include "net/bcrypt_handles_win.h"
#include "net/hash_engine.h"
#include "net/hex.h"

namespace tv {
namespace {

// The algorithm providers are opened once and shared: BCrypt allows many
// hash objects of one provider on many threads.
BCRYPT_ALG_HANDLE provider(HashFormat format) {
  static BCRYPT_ALG_HANDLE handles[4] = {};
  static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
  // Threads that arrive during the first call wait for it to finish, so none reads a handle that
  // is still null.
  InitOnceExecuteOnce(
      &once,
      [](PINIT_ONCE, PVOID, PVOID*) noexcept -> BOOL {
        // In the order of HashFormat.
        const wchar_t* names[4] = {BCRYPT_SHA1_ALGORITHM, BCRYPT_SHA256_ALGORITHM,
                                   BCRYPT_SHA512_ALGORITHM, BCRYPT_MD5_ALGORITHM};
        for (int i = 0; i < 4; ++i) {
          if (BCryptOpenAlgorithmProvider(&handles[i], names[i], nullptr, 0) < 0) std::abort();
        }
        return TRUE;
      },
      nullptr, nullptr);
  // The enum value is the index, so HashFormat, names and handles must keep one order and one
  // length.
  return handles[static_cast<int>(format)];
}

// Keeps one running CNG hash that update feeds; hexDigest leaves it as it was, so it can be called
// midway and again later.
class BCryptHasher final : public Hasher {
 public:
  explicit BCryptHasher(HashFormat format) {
    BCRYPT_ALG_HANDLE alg = provider(format);
    DWORD length = 0, got = 0;
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (BCryptGetProperty(alg, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&length), sizeof length,
                          &got, 0) < 0 ||
        BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0) < 0) {
      std::abort();
    }
    hash_.reset(hash);
    digestSize_ = length;
  }

  void update(const void* data, size_t size) override {
    auto bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
      // BCryptHashData counts in a 32-bit ULONG, so larger input goes in pieces: 0x90000000 bytes
      // take three calls, of 0x40000000, 0x40000000 and 0x10000000.
      ULONG n = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
      BCryptHashData(hash_.get(), const_cast<PUCHAR>(bytes), n, 0);
      bytes += n;
      size -= n;
    }
  }

  std::string hexDigest() override {
    // A duplicate is finished, so that more data may still follow.
    BCRYPT_HASH_HANDLE duplicate = nullptr;
    if (BCryptDuplicateHash(hash_.get(), &duplicate, nullptr, 0, 0) < 0) std::abort();
    const BCryptHash copy(duplicate);
    // The size is the algorithm's own, asked for in the constructor: 32 bytes for SHA-256, which
    // become 64 hex characters.
    std::vector<unsigned char> digest(digestSize_);
    BCryptFinishHash(copy.get(), digest.data(), digestSize_, 0);
    return lowerHex(digest.data(), digest.size());
  }

 private:
  BCryptHash hash_;
  ULONG digestSize_ = 0;
};

}  // namespace

std::unique_ptr<Hasher> newPlatformHasher(HashFormat format) {
  return std::make_unique<BCryptHasher>(format);
}

}  // namespace tv
