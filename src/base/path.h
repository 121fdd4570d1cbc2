// Lexical path handling. Windows paths use "\", volumes ("C:") and UNC
// prefixes; the native build uses "/". Nothing here touches the disk.
#pragma once

#include <string>
#include <string_view>

namespace tv {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Cleans a slash-separated path lexically: runs of "/" become one, "." is
// dropped, "name/.." is dropped, ".." right after a leading "/" is dropped,
// a trailing "/" goes, and an empty result is ".".
std::string cleanSlashPath(std::string_view path);
// cleanSlashPath(path) would give path itself.
bool isCleanSlashPath(std::string_view path);

// The platform's join: the non-empty parts joined by the separator, then
// cleaned (on Windows "/" becomes "\" and the volume is kept).
std::string joinPath(std::string_view a, std::string_view b);
template <class... Rest>
std::string joinPath(std::string_view a, std::string_view b, Rest... rest) {
  return joinPath(joinPath(a, b), rest...);
}
std::string cleanPath(std::string_view path);
// cleanPath(path) would give path itself: no volume, or a drive's, before a
// clean rest (a UNC volume is cleaned for its separators).
bool isCleanPath(std::string_view path);

// The folder part of a platform path ("." when there is none).
std::string parentPath(std::string_view path);
// The last element of a platform path.
std::string baseName(std::string_view path);

}  // namespace tv
