// The platform's digest engines behind Hasher (OpenSSL EVP or BCrypt).
#pragma once

#include <memory>

#include "net/hash.h"

namespace tv {

enum class HashFormat { SHA1, SHA256, SHA512, MD5 };

std::unique_ptr<Hasher> newPlatformHasher(HashFormat format);

}  // namespace tv
