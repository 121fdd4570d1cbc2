// Digests written into a pack document's own text. Only the hash values
// change: comments, key order, blanks, quotes and line ends stay byte for
// byte, so the operator's diff shows the digests and nothing else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tv::sign {

// index.toml's text with the hash of entry i of "files" set to hashes[i];
// an empty text leaves that entry alone. An entry without a hash gets one
// on a line after its file (inside the braces of an inline entry).
Result<std::string> withEntryHashes(std::string_view indexText,
                                    const std::vector<std::string>& hashes);

// pack.toml's text with [index]'s hash set to hash, added after the
// table's hash-format or file when it has none.
Result<std::string> withIndexHash(std::string_view packText, std::string_view hash);

}  // namespace tv::sign
