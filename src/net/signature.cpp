/*
 * Reads public keys from base64 text, rebuilds their DER form and asks whether one of several keys
 * signed a message. A parsed key holds the curve point alone: the fixed DER prefix is compared and
 * dropped on reading, and signingKeyDER puts it back.
 */
#include "net/signature.h"

#include <algorithm>
#include <optional>

#include "base/text.h"
#include "net/base64.h"

namespace tv {

namespace {
constexpr size_t kMaxKeys = 2;
}  // namespace

Result<SigningKey> parseSigningKey(std::string_view base64) {
  std::optional<std::string> der = base64Decode(base64);
  if (!der) return Error("ключ подписи: не base64");
  // 27 prefix bytes and 64 of point make 91. The size is tested first because std::equal reads 27
  // bytes from der without checking its end. Whether the point lies on the curve is left to
  // signatureValid.
  const bool p256 = der->size() == kP256KeyPrefix.size() + 64 &&
                    std::equal(kP256KeyPrefix.begin(), kP256KeyPrefix.end(), der->begin(),
                               [](unsigned char want, char got) {
                                 // Where char is signed, the byte 0x86 would compare as a negative
                                 // number and never match without the cast.
                                 return want == static_cast<unsigned char>(got);
                               });
  if (!p256)
    return Error("ключ подписи: ожидается открытый ключ ECDSA P-256 (SubjectPublicKeyInfo)");
  SigningKey key;
  std::copy(der->begin() + kP256KeyPrefix.size(), der->end(), key.point.begin());
  return key;
}

Result<std::vector<SigningKey>> parseSigningKeys(std::string_view setting) {
  std::vector<SigningKey> keys;
  if (setting.empty()) return keys;
  for (const std::string& text : split(setting, ',')) {
    keys.push_back(TRY(parseSigningKey(text)));
  }
  if (keys.size() > kMaxKeys) return Error("ключ подписи: больше двух ключей");
  return keys;
}

std::string signingKeyDER(const SigningKey& key) {
  std::string der(kP256KeyPrefix.begin(), kP256KeyPrefix.end());
  der.append(key.point.begin(), key.point.end());
  return der;
}

bool signedByAny(const std::vector<SigningKey>& keys, std::string_view message,
                 std::string_view signature) {
  if (signature.size() != kSignatureSize) return false;
  // With no keys this is false, so an empty setting accepts no signature.
  return std::any_of(keys.begin(), keys.end(), [&](const SigningKey& key) {
    return signatureValid(key, message, signature);
  });
}

}  // namespace tv
