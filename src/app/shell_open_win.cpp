#include <windows.h>
#include <shellapi.h>

#include "app/shell_open.h"
#include "base/utf.h"

namespace tv {

void shellOpen(const std::string& target) {
  std::optional<std::wstring> wide = wideForCall(target);
  if (!wide) return;
  ShellExecuteW(nullptr, L"open", wide->c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace tv
