#include <windows.h>
#include <shellapi.h>

#include "app/shell_open.h"
#include "base/com_win.h"
#include "base/utf.h"

namespace tv {

void shellOpen(const std::string& target) {
  std::optional<std::wstring> wide = wideForCall(target);
  if (!wide) return;
  // The shell may hand the target to an extension that needs COM; each
  // click runs on a thread of its own, which has none yet.
  ComApartment com;
  ShellExecuteW(nullptr, L"open", wide->c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace tv
