// Base64 in its standard alphabet with "=" padding, as keys and signatures
// are written in the build setting, pack.toml.sig and launcher.json.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tv {

std::string base64Encode(std::string_view bytes);

// Only the canonical form: no blanks or line ends, padding exactly as the
// encoder writes it and no stray bits in the last character. A text that
// two encoders could disagree on is no signature worth reading.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace tv
