/*
 * Backs the test key with Windows CNG. The constructor opens the algorithm and makes the key pair,
 * the other methods use the key handle, and a failed call aborts the test program.
 */
#include <windows.h>
#include <bcrypt.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/base64.h"
#include "net/hash.h"
#include "net/signature.h"
#include "support/test_signer.h"

namespace tv::test {

struct TestKey::Impl {
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_KEY_HANDLE key = nullptr;
};

TestKey::TestKey() : impl_(new Impl) {
  if (BCryptOpenAlgorithmProvider(&impl_->alg, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0) < 0 ||
      BCryptGenerateKeyPair(impl_->alg, &impl_->key, 256, 0) < 0 ||
      BCryptFinalizeKeyPair(impl_->key, 0) < 0) {
    std::abort();
  }
}

TestKey::~TestKey() {
  // The key goes before the provider it was made with.
  BCryptDestroyKey(impl_->key);
  BCryptCloseAlgorithmProvider(impl_->alg, 0);
}

std::string TestKey::publicKey() const {
  ULONG size = 0;
  // Room for the blob's header and the X and Y coordinates of 32 bytes each.
  std::vector<unsigned char> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 64);
  if (BCryptExportKey(impl_->key, nullptr, BCRYPT_ECCPUBLIC_BLOB, blob.data(),
                      static_cast<ULONG>(blob.size()), &size, 0) < 0 ||
      size != blob.size()) {
    std::abort();
  }
  std::string der(kP256KeyPrefix.begin(), kP256KeyPrefix.end());
  // Skips the blob's header, so the bare coordinates follow the prefix.
  der.append(reinterpret_cast<const char*>(blob.data()) + sizeof(BCRYPT_ECCKEY_BLOB), 64);
  return base64Encode(der);
}

std::string TestKey::sign(std::string_view message) const {
  Result<std::string> hex = hashBytes("sha256", message);
  if (!hex) std::abort();
  unsigned char digest[32];
  // Two hex digits make one byte: "a0" becomes 160.
  for (size_t i = 0; i < 32; ++i)
    digest[i] = static_cast<unsigned char>(std::stoi(hex->substr(2 * i, 2), nullptr, 16));
  std::string sig(kSignatureSize, '\0');
  ULONG size = 0;
  // CNG signs the digest, not the message, and writes r and s side by side at a fixed size.
  if (BCryptSignHash(impl_->key, nullptr, digest, sizeof digest,
                     reinterpret_cast<PUCHAR>(sig.data()), static_cast<ULONG>(sig.size()), &size,
                     0) < 0 ||
      size != sig.size()) {
    std::abort();
  }
  return sig;
}

}  // namespace tv::test
