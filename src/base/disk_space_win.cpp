#include <windows.h>

#include <mutex>

#include "base/disk_space.h"
#include "base/long_path_win.h"
#include "base/slim_lock.h"
#include "base/utf.h"
#include "base/win_error_win.h"

namespace tv {
namespace {

// "C:" for C:\..., "\\server\share" for a share; from the volume's root
// path in its long form.
std::string driveName(std::wstring root) {
  if (root.rfind(L"\\\\?\\UNC\\", 0) == 0)
    root = L"\\\\" + root.substr(8);
  else if (root.rfind(L"\\\\?\\", 0) == 0)
    root = root.substr(4);
  while (root.size() > 2 && root.back() == L'\\') root.pop_back();
  return narrow(root);
}

// The volume root of the folder last asked about: every download of a sync
// asks about the same partial folder, and finding the root walks the path
// with a call for each of its folders.
struct LastRoot {
  SlimLock mu;
  std::wstring folder;
  std::wstring root;
};

Result<std::wstring> volumeRoot(const std::wstring& folder) {
  static LastRoot last;
  {
    std::lock_guard lock(last.mu);
    if (!last.folder.empty() && last.folder == folder) return last.root;
  }
  std::wstring root(folder.size() + 2, L'\0');
  if (!GetVolumePathNameW(folder.c_str(), root.data(), static_cast<DWORD>(root.size()))) {
    return Error(windowsMessage(GetLastError()));
  }
  root.resize(wcslen(root.c_str()));
  std::lock_guard lock(last.mu);
  last.folder = folder;
  last.root = root;
  return root;
}

}  // namespace

Result<DiskSpace> diskSpaceAt(const std::string& folder) {
  auto wide = longPathForCall(folder);
  if (!wide) return Error("disk " + folder + ": " + windowsMessage(ERROR_INVALID_NAME));
  auto found = volumeRoot(*wide);
  if (!found) return found.error().wrap("disk " + folder);
  const std::wstring root = std::move(*found);
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) {
    return Error("disk " + folder + ": " + windowsMessage(GetLastError()));
  }
  return DiskSpace{driveName(root), available.QuadPart};
}

}  // namespace tv
