// Digests through OpenSSL's EVP interface.
#include <openssl/evp.h>

#include <cstdlib>

#include "net/hash_engine.h"
#include "net/hex.h"

namespace tv {
namespace {

class EvpHasher final : public Hasher {
 public:
  explicit EvpHasher(const EVP_MD* md) : ctx_(EVP_MD_CTX_new()) {
    // Only allocation can fail here, and the process cannot go on without memory.
    if (!ctx_ || EVP_DigestInit_ex(ctx_, md, nullptr) != 1) std::abort();
  }
  ~EvpHasher() override { EVP_MD_CTX_free(ctx_); }
  EvpHasher(const EvpHasher&) = delete;
  EvpHasher& operator=(const EvpHasher&) = delete;

  void update(const void* data, size_t size) override {
    if (size > 0) EVP_DigestUpdate(ctx_, data, size);
  }

  std::string hexDigest() override {
    // A copy is finalised, so that more data may still follow.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_MD_CTX* copy = EVP_MD_CTX_new();
    if (!copy || EVP_MD_CTX_copy_ex(copy, ctx_) != 1) std::abort();
    EVP_DigestFinal_ex(copy, digest, &size);
    EVP_MD_CTX_free(copy);
    return lowerHex(digest, size);
  }

 private:
  EVP_MD_CTX* ctx_;
};

}  // namespace

std::unique_ptr<Hasher> newPlatformHasher(HashFormat format) {
  switch (format) {
    case HashFormat::SHA1:
      return std::make_unique<EvpHasher>(EVP_sha1());
    case HashFormat::SHA256:
      return std::make_unique<EvpHasher>(EVP_sha256());
    case HashFormat::SHA512:
      return std::make_unique<EvpHasher>(EVP_sha512());
    case HashFormat::MD5:
      return std::make_unique<EvpHasher>(EVP_md5());
  }
  std::abort();
}

}  // namespace tv
