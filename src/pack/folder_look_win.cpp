#include <windows.h>

#include <optional>

#include "base/long_path_win.h"
#include "base/path.h"
#include "base/text.h"
#include "base/utf.h"
#include "base/win_error.h"
#include "pack/folder_look.h"

namespace tv {
namespace {

// Whole seconds since 1970, rounded down, as statPath gives them.
int64_t unixSeconds(FILETIME ft) {
  const auto ticks = static_cast<int64_t>((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  constexpr int64_t kTicksPerSecond = 10000000;
  constexpr int64_t kEpochDiff = 11644473600LL;
  int64_t seconds = ticks / kTicksPerSecond;
  if (ticks % kTicksPerSecond < 0) --seconds;
  return seconds - kEpochDiff;
}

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

// The folder's full form is made once. Under Wine making it for every file
// took a third of each look, and more while other tasks made theirs: the
// system makes it under one process-wide lock.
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
  const std::wstring wide = longFolder_ + *wideTail;
  // The same call as statPath's, which also sends a link, and any refusal
  // but a missing name, to the handle that follows it.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      return Error("stat " + path + ": " + windowsMessage(code));
    }
    return statPath(path);
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return statPath(path);
  FileInfo info;
  info.isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.size = info.isDir
                  ? 0
                  : static_cast<int64_t>((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  info.mtime = unixSeconds(data.ftLastWriteTime);
  return info;
}

bool FolderLook::matches(const std::string& path, const stateFile& entry) const {
  auto info = stat(path);
  return info && !info->isDir && info->size == entry.Size && info->mtime == entry.ModTime;
}

}  // namespace tv
