#include <optional>

#include "base/long_path_win.h"
#include "base/path.h"
#include "base/text.h"
#include "base/utf.h"
#include "pack/folder_look.h"

namespace tv {
namespace {

// Names that the system's own full form would change (a trailing dot or
// blank dropped, "." and ".." resolved) or that use the other separator: a
// \\?\ path takes them as they stand, so such a path takes the ordinary way.
bool standsAsWritten(std::string_view tail) {
  if (tail.find('/') != std::string_view::npos) return false;
  for (size_t at = 0; at < tail.size(); ++at) {
    const bool nameEnds = at + 1 == tail.size() || tail[at + 1] == '\\';
    if (nameEnds && (tail[at] == '.' || tail[at] == ' ')) return false;
  }
  return true;
}

}  // namespace

// The folder's full form is made once: made for every file it is a good
// share of each look, and more while other tasks make theirs, since the
// system makes it under one process-wide lock (bench/wine times the looks).
FolderLook::FolderLook(const std::string& folder) : folder_(cleanPath(folder)) {
  std::optional<std::wstring> wide = longPathForCall(folder_);
  if (wide && wide->rfind(L"\\\\?\\", 0) == 0) longFolder_ = std::move(*wide);
}

Result<FileInfo> FolderLook::stat(const std::string& path) const {
  const bool inside = !longFolder_.empty() && path.size() > folder_.size() + 1 &&
                      path[folder_.size()] == '\\' && startsWith(path, folder_);
  const std::string_view tail = std::string_view(path).substr(inside ? folder_.size() : 0);
  std::optional<std::wstring> wideTail =
      inside && standsAsWritten(tail) ? wideForCall(tail) : std::nullopt;
  if (!wideTail) return statPath(path);
  return statLongPath(longFolder_ + *wideTail, path);
}

bool FolderLook::matches(const std::string& path, const stateFile& entry) const {
  auto info = stat(path);
  return info && infoMatches(*info, entry);
}

}  // namespace tv
