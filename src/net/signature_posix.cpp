// Signature checks through OpenSSL's EVP interface.
#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

#include "net/signature.h"

namespace tv {
namespace {

// These deleters let every early return below free its OpenSSL objects.
struct FreeKey {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct FreeDigest {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct FreeSignature {
  void operator()(ECDSA_SIG* sig) const { ECDSA_SIG_free(sig); }
};

// r and s as the DER ECDSA-Sig-Value that EVP verifies.
std::string derSignature(std::string_view raw) {
  std::unique_ptr<ECDSA_SIG, FreeSignature> sig(ECDSA_SIG_new());
  if (!sig) return {};
  auto bytes = reinterpret_cast<const unsigned char*>(raw.data());
  // raw must hold 64 bytes, which signatureValid checks before the call.
  BIGNUM* r = BN_bin2bn(bytes, 32, nullptr);
  BIGNUM* s = BN_bin2bn(bytes + 32, 32, nullptr);
  // ECDSA_SIG_set0 takes over r and s only when it succeeds, so they are freed here only on
  // failure; BN_free accepts null.
  if (!r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
    BN_free(r);
    BN_free(s);
    return {};
  }
  // A null output asks for the size alone. It varies, since a DER integer drops leading zero bytes
  // and gains one when its top bit is set: with both top bits set it is 2 + 2 * (2 + 33) = 72.
  int size = i2d_ECDSA_SIG(sig.get(), nullptr);
  if (size <= 0) return {};
  std::string der(static_cast<size_t>(size), '\0');
  // The encoder moves this pointer past what it wrote, hence a separate variable.
  auto out = reinterpret_cast<unsigned char*>(der.data());
  if (i2d_ECDSA_SIG(sig.get(), &out) != size) return {};
  return der;
}

}  // namespace

bool signatureValid(const SigningKey& key, std::string_view message, std::string_view signature) {
  if (signature.size() != kSignatureSize) return false;
  const std::string spki = signingKeyDER(key);
  auto in = reinterpret_cast<const unsigned char*>(spki.data());
  std::unique_ptr<EVP_PKEY, FreeKey> pkey(d2i_PUBKEY(nullptr, &in, static_cast<long>(spki.size())));
  if (!pkey) return false;  // a point off the curve
  const std::string der = derSignature(signature);
  if (der.empty()) return false;
  std::unique_ptr<EVP_MD_CTX, FreeDigest> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, pkey.get()) != 1)
    return false;
  // The result can be 0 for a mismatch or negative for an error, so only 1 counts as valid.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(der.data()), der.size(),
                          reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

}  // namespace tv
