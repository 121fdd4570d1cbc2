#include "base/long_path_win.h"

#include <windows.h>

#include "base/utf.h"

namespace tv {
namespace {

bool hasPrefix(const std::wstring& path, const wchar_t* prefix) {
  return path.rfind(prefix, 0) == 0;
}

// Device paths (\\.\) and paths already in the long form stay as they are.
bool isSpecial(const std::wstring& path) {
  return hasPrefix(path, L"\\\\?\\") || hasPrefix(path, L"\\\\.\\");
}

}  // namespace

std::optional<std::wstring> longPathForCall(const std::string& path) {
  auto wide = wideForCall(path);
  if (!wide || wide->empty() || isSpecial(*wide)) return wide;
  // The long form is taken as it stands: no "/" is turned into "\" and no
  // ".." is resolved, so the full path is made first.
  DWORD n = GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide->c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return wide;
  full.resize(n);
  if (isSpecial(full)) return full;
  if (hasPrefix(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  return wide;
}

}  // namespace tv
