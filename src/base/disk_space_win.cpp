#include <windows.h>

#include "base/disk_space.h"
#include "base/long_path_win.h"
#include "base/utf.h"
#include "base/win_error.h"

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

}  // namespace

Result<DiskSpace> diskSpaceAt(const std::string& folder) {
  auto wide = longPathForCall(folder);
  if (!wide) return Error("disk " + folder + ": " + windowsMessage(ERROR_INVALID_NAME));
  std::wstring root(wide->size() + 2, L'\0');
  if (!GetVolumePathNameW(wide->c_str(), root.data(), static_cast<DWORD>(root.size()))) {
    return Error("disk " + folder + ": " + windowsMessage(GetLastError()));
  }
  root.resize(wcslen(root.c_str()));
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) {
    return Error("disk " + folder + ": " + windowsMessage(GetLastError()));
  }
  return DiskSpace{driveName(root), available.QuadPart};
}

}  // namespace tv
