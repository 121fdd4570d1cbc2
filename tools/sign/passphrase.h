// The key's passphrase as the operator types it: asked on the terminal
// itself (not the standard streams, which may be redirected), without echo.
#pragma once

#include <string>

#include "base/error.h"

namespace tv::sign {

inline constexpr size_t kMinPassphrase = 8;

// The rule, told before a new passphrase is asked for.
inline constexpr const char* kPassphraseRule =
    "Пароль защищает ключ: не короче 8 символов, его спросят дважды.";

// One line typed on the terminal after prompt, not shown while typed.
Result<std::string> askPassphrase(const std::string& prompt);

// A new key's passphrase: the rule first, then the passphrase and its
// repeat; a short one is refused before the repeat is asked.
Result<std::string> askNewPassphrase();

}  // namespace tv::sign
