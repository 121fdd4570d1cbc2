// The operator's side of signing: an ECDSA P-256 private key kept off the
// web server, and the signed documents the launcher checks (pack.toml.sig
// and the signed launcher.json). OpenSSL, native builds only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace tv::sign {

class PrivateKey {
 public:
  static Result<PrivateKey> generate();
  // A PEM file; an encrypted one needs the passphrase (none: it is asked
  // on the terminal). A wrong one fails with "ключ <path>: неверный пароль".
  static Result<PrivateKey> load(const std::string& path,
                                 const std::optional<std::string>& passphrase);

  // Writes the key as PKCS#8 PEM, readable by its owner only, encrypted
  // with AES-256 when a passphrase is given. An existing file is never
  // overwritten: losing a key would strand every launcher built with it.
  Status save(const std::string& path, const std::optional<std::string>& passphrase) const;

  // The public half in the form of the build setting TORVELUND_SIGNING_KEY.
  std::string publicKey() const;
  // r and s of the signature over message's SHA-256, 64 bytes.
  Result<std::string> sign(std::string_view message) const;

 private:
  struct Free {
    void operator()(EVP_PKEY* key) const;
  };
  explicit PrivateKey(EVP_PKEY* key) : key_(key) {}
  std::unique_ptr<EVP_PKEY, Free> key_;
};

// pack.toml.sig for these exact bytes, signed at time.
Result<std::string> signPack(const PrivateKey& key, std::string_view packBytes, int64_t time);

// launcher.json for the build: version, address, digest, size, signature.
Result<std::string> releaseRecord(const PrivateKey& key, std::string_view exeBytes,
                                  const std::string& version, const std::string& url);

}  // namespace tv::sign
