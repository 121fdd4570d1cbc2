// The server's signing keys and the check of their signatures: ECDSA on the
// P-256 curve over the SHA-256 digest of a message, verified by the
// platform (BCrypt on Windows, OpenSSL elsewhere).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tv {

// A public key: the curve point, X then Y, 32 bytes each, big-endian.
struct SigningKey {
  std::array<unsigned char, 64> point{};
};

// A signature: r then s, 32 bytes each, big-endian (the form BCrypt uses).
inline constexpr size_t kSignatureSize = 64;

// The DER of a P-256 SubjectPublicKeyInfo up to the point: the algorithm
// (id-ecPublicKey, prime256v1), the bit string's header and 0x04, the tag
// of an uncompressed point. Every such key is these 27 bytes and the point.
inline constexpr std::array<unsigned char, 27> kP256KeyPrefix = {
    0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01, 0x06,
    0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00, 0x04};

// The base64 of a P-256 SubjectPublicKeyInfo, as
// `openssl pkey -pubout -outform DER | base64 -w0` prints it. Only the
// uncompressed form is taken; both platforms read keys through this.
Result<SigningKey> parseSigningKey(std::string_view base64);

// The build setting: no key (empty), or up to two keys separated by ",",
// so that a new key can be built in while the old one still signs.
Result<std::vector<SigningKey>> parseSigningKeys(std::string_view setting);

// The key's SubjectPublicKeyInfo again, in DER.
std::string signingKeyDER(const SigningKey& key);

// The signature is key's over message. Platform file.
bool signatureValid(const SigningKey& key, std::string_view message, std::string_view signature);

// Any of the keys made the signature.
bool signedByAny(const std::vector<SigningKey>& keys, std::string_view message,
                 std::string_view signature);

}  // namespace tv
