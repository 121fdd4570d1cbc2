// Unpacking a ZIP archive into a folder, as the Prism installation needs it.
#pragma once

#include <string>

#include "base/error.h"

namespace tv {

// Unpacks every entry of archive into dest. When all entries lie under one
// top folder, that folder is dropped from their names. Each name is joined
// with joinInside, so no entry lands outside dest (a refused one reads
// "плохой путь в архиве: %q"); the first failure ends it.
Status unzipTo(const std::string& archive, const std::string& dest);

}  // namespace tv
