// Owners of the CNG (BCrypt) objects that the digests and the signature
// check make for one use. Windows files only: it includes <bcrypt.h>.
#pragma once

#include <windows.h>
#include <bcrypt.h>

#include "base/unique_handle.h"

namespace tv {

struct BCryptHashTraits {
  using Handle = BCRYPT_HASH_HANDLE;
  static Handle invalid() noexcept { return nullptr; }
  static bool close(Handle hash) noexcept { return BCryptDestroyHash(hash) >= 0; }
};

// A hash object (BCryptCreateHash, BCryptDuplicateHash).
using BCryptHash = UniqueHandle<BCryptHashTraits>;

struct BCryptKeyTraits {
  using Handle = BCRYPT_KEY_HANDLE;
  static Handle invalid() noexcept { return nullptr; }
  static bool close(Handle key) noexcept { return BCryptDestroyKey(key) >= 0; }
};

// An imported or generated key (BCryptImportKeyPair).
using BCryptKey = UniqueHandle<BCryptKeyTraits>;

}  // namespace tv
