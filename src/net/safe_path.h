// Joining untrusted relative paths (from the pack, from archives) to a folder.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace tv {

// The platform path of rel inside root, or "плохой путь в сборке: %q" for a
// path that would leave root (.., absolute, a drive, a colon anywhere, empty).
Result<std::string> safeJoin(std::string_view root, std::string_view rel);

}  // namespace tv
