// The wide form of a path for a Windows file call: the full path with the
// \\?\ prefix (\\?\UNC\ for a share), which lifts the 260-character limit
// of the plain form. Windows only.
#pragma once

#ifdef _WIN32
#include <optional>
#include <string>

#include "base/error.h"
#include "base/file.h"

namespace tv {

// None when the path holds a NUL, which no call could see.
std::optional<std::wstring> longPathForCall(const std::string& path);

// What statPath(path) gives, for a caller that holds the wide form already
// (one that makes many such forms from one folder's); path names the file
// in an error.
Result<FileInfo> statLongPath(const std::wstring& longPath, const std::string& path);

}  // namespace tv
#endif
