// Signature checks through Windows CNG (BCrypt): the key is imported as an
// ECCPUBLIC blob and the signature checked over the message's SHA-256.
#include <windows.h>
#include <bcrypt.h>

#include <cstring>
#include <vector>

#include "net/bcrypt_handles_win.h"
#include "net/hash.h"
#include "net/signature.h"

namespace tv {
namespace {

// Opened once; BCrypt lets many keys of one provider live on many threads.
BCRYPT_ALG_HANDLE ecdsaProvider() {
  static BCRYPT_ALG_HANDLE handle = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (BCryptOpenAlgorithmProvider(&opened, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0) < 0)
      return BCRYPT_ALG_HANDLE{};
    return opened;
  }();
  return handle;
}

// The public key as a CNG key; none for a point off the curve.
BCryptKey importKey(const SigningKey& key) {
  BCRYPT_ALG_HANDLE alg = ecdsaProvider();
  if (!alg) return {};
  std::vector<unsigned char> blob(sizeof(BCRYPT_ECCKEY_BLOB) + key.point.size());
  BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + sizeof header, key.point.data(), key.point.size());
  BCRYPT_KEY_HANDLE imported = nullptr;
  if (BCryptImportKeyPair(alg, nullptr, BCRYPT_ECCPUBLIC_BLOB, &imported, blob.data(),
                          static_cast<ULONG>(blob.size()), 0) < 0) {
    return {};
  }
  return BCryptKey(imported);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool signatureValid(const SigningKey& key, std::string_view message, std::string_view signature) {
  if (signature.size() != kSignatureSize) return false;
  const BCryptKey imported = importKey(key);
  if (!imported) return false;  // a point off the curve
  Result<std::string> hex = hashBytes("sha256", message);
  if (!hex || hex->size() != 64) return false;
  unsigned char digest[32];
  for (size_t i = 0; i < 32; ++i) {
    digest[i] =
        static_cast<unsigned char>(hexValue((*hex)[2 * i]) << 4 | hexValue((*hex)[2 * i + 1]));
  }
  std::vector<unsigned char> sig(signature.begin(), signature.end());
  return BCryptVerifySignature(imported.get(), nullptr, digest, sizeof digest, sig.data(),
                               static_cast<ULONG>(sig.size()), 0) == 0;
}

}  // namespace tv
